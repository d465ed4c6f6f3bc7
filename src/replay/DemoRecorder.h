#pragma once

#include "replay/DemoFile.h"

#include <filesystem>
#include <string>

namespace Tovo {

// Collects a run into a demo: the stored files and seed at the start, every
// dispatched input record, a checkpoint every `checkpointInterval` updates
// and the final state; Save writes the demo file.
class DemoRecorder {
public:
    static constexpr uint32_t kDefaultCheckpointInterval = 100;

    DemoRecorder(std::string programVersion, std::string productName, int width, int height,
                 uint32_t checkpointInterval = kDefaultCheckpointInterval);

    // Stores the file at `path` as `kind` when it exists; false when it
    // exists but cannot be read.
    bool StoreFile(DemoFileKind kind, const std::filesystem::path& path);
    void SetRandomSeed(uint32_t seed) { demo.randomSeed = seed; }
    void LoadingFinished(uint32_t update) { demo.loadingFinishedUpdate = update; }
    void RecordInput(const DemoInput& input);
    bool CheckpointDue(uint32_t update) const;
    void RecordCheckpoint(const DemoCheckpoint& checkpoint);
    void Finish(uint32_t finalUpdate, uint32_t screenHash, uint32_t filesHash);

    // Writes the demo file (replaced whole); false with a reason on failure.
    bool Save(const std::filesystem::path& path, std::string* error) const;
    const DemoData& Data() const { return demo; }

private:
    DemoData demo;
};

} // namespace Tovo
