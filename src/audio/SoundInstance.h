// One playing copy of a loaded sound sample.
#pragma once

namespace Tovo {

// A player made by SoundManager::CreatePlayer. The manager owns it: callers
// use it and then call Release() (or play it with auto-release), after which
// the manager deletes it at its next sweep.
class SoundInstance {
public:
    virtual ~SoundInstance() = default;

    // Stops the sound and marks the player released.
    virtual void Release() = 0;
    // Level multiplier of the sample (from the manager's base level).
    virtual void SetBaseLevel(double level) = 0;
    // Base pan in hundredths of a decibel; the effective pan is base + pan.
    virtual void SetPanBase(int pan) = 0;
    // Shifts the playback frequency by `steps` semitones from the sample's own
    // rate, clamped to 100 ... 100000 Hz.
    virtual void ShiftPitch(double steps) = 0;
    // Player level, 0 (silent) ... 1 (full).
    virtual void SetLevel(double level) = 0;
    // Pan in hundredths of a decibel, -10000 (left only) ... 10000 (right only).
    virtual void SetPan(int pan) = 0;
    // Plays from the current position (the start unless paused by Play/Stop
    // rules), looping when asked; with autoRelease the player releases itself
    // once it has stopped.
    virtual bool Play(bool looping, bool autoRelease) = 0;
    // Stops, rewinds to the start and clears auto-release.
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    // Releases an auto-release player that has finished; returns whether the
    // player is released.
    virtual bool IsReleased() = 0;
    virtual double GetLevel() = 0;
};

} // namespace Tovo
