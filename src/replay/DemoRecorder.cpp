/*
 * Builds a DemoData in memory while a run goes on; nothing reaches disk until Save passes it to
 * WriteDemo. The caller stores files and sets the seed before the run, records inputs and
 * checkpoints in update order, and calls Finish at the end. Without Finish, the demo stays marked
 * unfinished.
 */
#include "replay/DemoRecorder.h"

#include "platform/FileIO.h"

namespace Tovo {

DemoRecorder::DemoRecorder(std::string programVersion, std::string productName, int width,
                           int height, uint32_t checkpointInterval) {
    demo.programVersion = std::move(programVersion);
    demo.productName = std::move(productName);
    demo.width = width;
    demo.height = height;
    demo.checkpointInterval = checkpointInterval;
}

bool DemoRecorder::StoreFile(DemoFileKind kind, const std::filesystem::path& path) {
    DemoStoredFile file;
    file.kind = kind;
    // Each stored file may use a quarter of the whole-demo limit. A missing file is not an error;
    // it is simply left out of the demo.
    switch (ReadWholeFile(path, kDemoMaxFileSize / 4, file.bytes)) {
    case ReadFileResult::Ok:
        break;
    case ReadFileResult::Missing:
        return true;
    default:
        return false;
    }
    // Storing the same kind twice replaces the earlier bytes, so each kind appears at most once.
    for (DemoStoredFile& f : demo.files) {
        if (f.kind == kind) {
            f = std::move(file);
            return true;
        }
    }
    demo.files.push_back(std::move(file));
    return true;
}

void DemoRecorder::RecordInput(const DemoInput& input) {
    demo.inputs.push_back(input);
}

bool DemoRecorder::CheckpointDue(uint32_t update) const {
    // An interval of 0 disables checkpoints. With 100, updates 0, 100, 200 and so on are due,
    // including update 0.
    return demo.checkpointInterval != 0 && update % demo.checkpointInterval == 0;
}

void DemoRecorder::RecordCheckpoint(const DemoCheckpoint& checkpoint) {
    demo.checkpoints.push_back(checkpoint);
}

void DemoRecorder::Finish(uint32_t finalUpdate, uint32_t screenHash, uint32_t filesHash) {
    demo.finished = true;
    demo.finalUpdate = finalUpdate;
    demo.finalScreenHash = screenHash;
    demo.finalFilesHash = filesHash;
}

bool DemoRecorder::Save(const std::filesystem::path& path, std::string* error) const {
    const std::vector<uint8_t> bytes = WriteDemo(demo);
    std::error_code ec;
    // A failure to create the folder is ignored here and shows up as a failed write instead.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    if (!WriteFileAtomically(path, bytes)) {
        // `error` may be null; the reason is then dropped and only false is returned.
        if (error)
            *error = "the demo file " + path.string() + " could not be written";
        return false;
    }
    return true;
}

} // namespace Tovo
