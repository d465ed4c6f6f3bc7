/*
 * Plays a demo back with two forward-only cursors over the recorded lists: `next` walks the input
 * records, which TakeDue hands out as the run's update count reaches them, and `nextCheckpoint`
 * walks the checkpoints, which CompareCheckpoint advances. Both rely on recorded updates never
 * decreasing, as the format states. Load and Fits are checks made before playback starts. Judge
 * then combines the final-state comparison with the first checkpoint divergence kept during the
 * run.
 */
#include "replay/DemoPlayer.h"

#include "platform/FileIO.h"

namespace Tovo {

DemoPlayer::DemoPlayer(DemoData data) : demo(std::move(data)) {}

// Each read result gets its own sentence for the user. A parse error from ReadDemo is prefixed
// with the path, giving for example "runs/demo.dmo: <reason>".
bool DemoPlayer::Load(const std::filesystem::path& path, DemoData* demo, std::string* error) {
    std::vector<uint8_t> bytes;
    // Files above kDemoMaxFileSize are refused before their bytes are read. Any result other than
    // Ok, Missing or TooLarge falls to the generic "cannot be read" message.
    switch (ReadWholeFile(path, kDemoMaxFileSize, bytes)) {
    case ReadFileResult::Ok:
        break;
    case ReadFileResult::Missing:
        *error = "there is no demo file " + path.string();
        return false;
    case ReadFileResult::TooLarge:
        *error = path.string() + " is larger than any recording can be";
        return false;
    default:
        *error = "the demo file " + path.string() + " cannot be read";
        return false;
    }
    if (!ReadDemo(bytes, demo, error)) {
        *error = path.string() + ": " + *error;
        return false;
    }
    return true;
}

// The product name is checked before the screen size, so only the first mismatch is reported.
bool DemoPlayer::Fits(const std::string& productName, int width, int height,
                      std::string* error) const {
    if (demo.productName != productName) {
        *error =
            "the demo was recorded by \"" + demo.productName + "\", not by \"" + productName + "\"";
        return false;
    }
    if (demo.width != width || demo.height != height) {
        *error = "the demo was recorded on a " + std::to_string(demo.width) + "x" +
                 std::to_string(demo.height) + " screen, this game's is " + std::to_string(width) +
                 "x" + std::to_string(height);
        return false;
    }
    return true;
}

// Takes every record whose update is at or below `update`, so records for updates skipped between
// calls come out late rather than being lost. For example, with records at 5, 5 and 7, a call with
// 6 appends both 5s and leaves `next` on the 7.
void DemoPlayer::TakeDue(uint32_t update, std::vector<DemoInput>* out) {
    while (next < demo.inputs.size() && demo.inputs[next].update <= update)
        out->push_back(demo.inputs[next++]);
}

// An unfinished recording never reports its end. A finished one also needs every input record
// handed out, even once the final update count is reached.
bool DemoPlayer::ReachedEnd(uint32_t update) const {
    return demo.finished && update >= demo.finalUpdate && !InputLeft();
}

// Looks ahead from `nextCheckpoint` without moving it. Because the list is ordered, the scan stops
// at the first later update, so the caller can ask before computing a screen hash.
bool DemoPlayer::CheckpointAt(uint32_t update) const {
    for (size_t i = nextCheckpoint; i < demo.checkpoints.size(); ++i) {
        if (demo.checkpoints[i].update == update)
            return true;
        if (demo.checkpoints[i].update > update)
            break;
    }
    return false;
}

void DemoPlayer::CompareCheckpoint(const DemoCheckpoint& actual) {
    // Checkpoints the run passed without comparing are skipped. When none was recorded at this
    // exact update, nothing is consumed.
    while (nextCheckpoint < demo.checkpoints.size() &&
           demo.checkpoints[nextCheckpoint].update < actual.update)
        ++nextCheckpoint;
    if (nextCheckpoint >= demo.checkpoints.size() ||
        demo.checkpoints[nextCheckpoint].update != actual.update)
        return;
    // The matching checkpoint is consumed even after a divergence, so the cursor keeps pace with
    // the run.
    const DemoCheckpoint& want = demo.checkpoints[nextCheckpoint++];
    // Only the first divergence is kept. A `divergedAt` of 0 means none was seen.
    if (divergedAt != 0)
        return;
    const bool random = want.randomState != actual.randomState;
    const bool screen = want.screenHash != actual.screenHash;
    if (random || screen) {
        divergedAt = actual.update;
        divergence = random && screen ? "the screen and the random numbers differ"
                     : random         ? "the random numbers differ"
                                      : "the screen differs";
    }
}

// Without a recorded end, `matches` stays false and the message only says how far playback went.
DemoPlayer::Verdict DemoPlayer::Judge(uint32_t finalUpdate, uint32_t screenHash,
                                      uint32_t filesHash) const {
    Verdict v;
    if (!demo.finished) {
        v.message = "the recording has no end (the recorded run did not finish); played " +
                    std::to_string(finalUpdate) + " updates without a final check";
        return v;
    }
    std::string differences;
    // Joins the differences with "; ". For example, a run of 120 updates against a recorded 118,
    // with a different screen, gives "the run ended after 120 updates, the recording after 118;
    // the final screen differs".
    const auto add = [&](const std::string& text) {
        differences += (differences.empty() ? "" : "; ") + text;
    };
    if (finalUpdate != demo.finalUpdate) {
        add("the run ended after " + std::to_string(finalUpdate) +
            " updates, the recording after " + std::to_string(demo.finalUpdate));
    }
    if (screenHash != demo.finalScreenHash)
        add("the final screen differs");
    if (filesHash != demo.finalFilesHash)
        add("the player files differ at the end");
    // A mid-run divergence fails the verdict even when the final state matches.
    if (divergedAt != 0) {
        add("first divergence at update " + std::to_string(divergedAt) + " (" + divergence + ")");
    }
    if (differences.empty()) {
        v.matches = true;
        v.message = "playback matches the recording (" + std::to_string(finalUpdate) +
                    " updates, " + std::to_string(demo.inputs.size()) + " input records, " +
                    std::to_string(demo.checkpoints.size()) + " checkpoints)";
    } else {
        v.message = "playback does not match the recording: " + differences;
    }
    return v;
}

} // namespace Tovo
