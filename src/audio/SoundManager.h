// Sound effects: loaded samples by id and the players that play them.
#pragma once

#include <string>

namespace Tovo {

class SoundInstance;

// Sample ids run from 0 to 255; at most 32 players exist at once.
class SoundManager {
public:
    static constexpr int kMaxSamples = 256;
    static constexpr int kMaxPlayers = 32;

    virtual ~SoundManager() = default;

    // True when sound output exists; without it every operation is silent and
    // loads report success without reading anything.
    virtual bool IsReady() = 0;
    // The id already loaded from exactly `path`, or the highest free id loaded
    // from it; -1 when no id is free or loading fails. `path` has no extension.
    virtual int LoadSampleByName(const std::string& path) = 0;
    // Loads `path` (without extension) into `id`, trying the decoded cache,
    // ".wav", ".mp3" (when enabled), ".ogg" and ".au" in that order.
    virtual bool LoadSampleAt(int id, const std::string& path) = 0;
    virtual void FreeSample(int id) = 0;
    // Overall level of every player, 0 ... 1.
    virtual void SetMasterLevel(double level) = 0;
    // Per-sample level and pan applied to new players; false for a bad id.
    virtual bool SetSampleLevel(int id, double level) = 0;
    virtual bool SetSamplePan(int id, int pan) = 0;
    // A new player of sample `id`, owned by the manager; null when the id is
    // empty or all 32 players are in use.
    virtual SoundInstance* CreatePlayer(int id) = 0;
    virtual void FreeAllSamples() = 0;
    virtual void FreeAllPlayers() = 0;
    // The system's wave-out level (0 ... 1); unsupported platforms keep a value
    // of their own.
    virtual double GetMixerLevel() = 0;
    virtual void SetMixerLevel(double level) = 0;
    virtual void Idle() = 0;
    // Ties the output to a window (a platform window handle, may be null).
    virtual void BindWindow(void* window) = 0;
    // Stops every player; auto-release players are then released at the next sweep.
    virtual void StopAllPlayers() = 0;
    // Lowest id without a sample, -1 when all are used.
    virtual int FindFreeSampleId() = 0;
    virtual int CountSamples() = 0;
};

// Converts a level (0 ... 1, the product of the player, sample and master
// levels) to an attenuation in hundredths of a decibel: 0 at full level,
// -10000 (silent) below -2000.
int LevelToAttenuation(double level);

} // namespace Tovo
