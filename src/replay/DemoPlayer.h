#pragma once

#include "replay/DemoFile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Tovo {

// Plays a demo back: hands out the recorded input records at the updates
// they were dispatched, compares checkpoints as the run reaches them and
// judges the end of the run against the recorded final state.
class DemoPlayer {
public:
    explicit DemoPlayer(DemoData demo);

    // Reads and checks a demo file; false with a sentence for the user.
    static bool Load(const std::filesystem::path& path, DemoData* demo, std::string* error);

    // Whether the demo was recorded by this product on a screen of this size;
    // false with the reason.
    bool Fits(const std::string& productName, int width, int height, std::string* error) const;

    // Appends the records due after `update` updates (in recorded order).
    void TakeDue(uint32_t update, std::vector<DemoInput>* out);
    bool InputLeft() const { return next < demo.inputs.size(); }
    // The run has reached the recorded end and every record was handed out.
    bool ReachedEnd(uint32_t update) const;

    // Compares the run's state after `update` updates with the checkpoint
    // recorded there, if any; the first difference is kept.
    bool CheckpointAt(uint32_t update) const;
    void CompareCheckpoint(const DemoCheckpoint& actual);

    struct Verdict {
        bool matches = false;
        std::string message;
    };
    // The judgement at the end of the run.
    Verdict Judge(uint32_t finalUpdate, uint32_t screenHash, uint32_t filesHash) const;

    const DemoData& Data() const { return demo; }
    // Update of the first checkpoint that differed (0 when none did).
    uint32_t FirstDivergence() const { return divergedAt; }

private:
    DemoData demo;
    size_t next = 0;
    size_t nextCheckpoint = 0;
    uint32_t divergedAt = 0;
    std::string divergence;
};

} // namespace Tovo
