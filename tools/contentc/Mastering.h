#pragma once

#include <vector>

namespace Tovo::Content {

// The finishing of a rendered song loop (interleaved stereo): tone shaping,
// loudness and peak control. A loop plays its end into its start again, so
// every filter here starts in the state the end of the loop leaves.

// Integrated loudness in LUFS (K-weighted, gated: 400 ms blocks overlapping
// by 75%, an absolute gate at -70 LUFS and a relative one 10 LU below).
// -70 for silence.
double IntegratedLoudness(const std::vector<float>& stereo, int rate);

// Shelving filters: `lowDb` below about 120 Hz and `highDb` above about 6 kHz.
void ShapeTone(std::vector<float>& stereo, int rate, double lowDb, double highDb);

// Scales the loop to `lufs` and holds the peaks at `peakDb` dBFS with a
// smooth gain that ramps down over the 5 ms before a peak and recovers
// over about 150 ms. Returns the gain
// applied before the peak control.
double MatchLoudness(std::vector<float>& stereo, int rate, double lufs, double peakDb);

} // namespace Tovo::Content
