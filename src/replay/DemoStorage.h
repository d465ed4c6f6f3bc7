#pragma once

#include "replay/DemoFile.h"

#include <filesystem>
#include <string>

namespace Tovo {

// Where demo files and the files of a played-back run live.

// The numbered recording `number` of a demo file: "demo.dmo" gives
// "demo1.dmo", "demo2.dmo", ...
std::filesystem::path NumberedDemoPath(const std::filesystem::path& demoFile, int number);

// Makes room for a new numbered recording: recording k becomes k + 1 for
// k = keep - 1 down to 1 and recording `keep` is deleted, so the new one is
// written as number 1 and at most `keep` are kept.
void RotateNumberedDemos(const std::filesystem::path& demoFile, int keep);

// Empties `folder` (made if missing) and writes the demo's stored files into
// it under their own names; false with a reason on failure.
bool RestoreStoredFiles(const DemoData& demo, const std::filesystem::path& folder,
                        std::string* error);

// Hash of the player files (profile, best times, high scores, game log) in
// `folder`: their presence and contents.
uint32_t HashPlayerFiles(const std::filesystem::path& folder);

} // namespace Tovo
