// The sound manager on the software mixer.
#pragma once

#include "audio/AudioSystem.h"
#include "audio/Mixer.h"
#include "audio/SoundManager.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Tovo {

class MixerSoundInstance;

class MixerSoundManager : public SoundManager {
public:
    // Key byte written into new cache files (readers take it from the file).
    static constexpr uint8_t kCacheKey = 0xA7;

    // Without a mixer the manager is silent. `clockMs` gives the millisecond
    // ticks of the sweep of released players (a steady clock by default).
    MixerSoundManager(std::shared_ptr<Mixer> mixer, const SoundManagerOptions& options,
                      std::function<uint32_t()> clockMs = {});
    ~MixerSoundManager() override;

    bool IsReady() override;
    int LoadSampleByName(const std::string& path) override;
    bool LoadSampleAt(int id, const std::string& path) override;
    void FreeSample(int id) override;
    void SetMasterLevel(double level) override;
    bool SetSampleLevel(int id, double level) override;
    bool SetSamplePan(int id, int pan) override;
    SoundInstance* CreatePlayer(int id) override;
    void FreeAllSamples() override;
    void FreeAllPlayers() override;
    double GetMixerLevel() override;
    void SetMixerLevel(double level) override;
    void Idle() override;
    void BindWindow(void* window) override;
    void StopAllPlayers() override;
    int FindFreeSampleId() override;
    int CountSamples() override;

    // The file a decoded copy of `path` is cached in, or empty when `path` is
    // not a plain relative path (absolute, drive-qualified or climbing out
    // with "..").
    std::string CachePathFor(const std::string& path) const;
    // The loaded data of an id (null when empty).
    std::shared_ptr<const PcmData> SampleData(int id) const;
    int PlayerCount() const;
    double MasterLevel() const { return mMasterLevel; }

private:
    static bool ValidId(int id) { return id >= 0 && id < kMaxSamples; }
    std::shared_ptr<const PcmData> LoadWav(const std::string& path) const;
    void Store(int id, std::shared_ptr<const PcmData> data);
    void SweepReleased();

    std::shared_ptr<Mixer> mMixer;
    SoundManagerOptions mOptions;
    std::function<uint32_t()> mClock;
    mutable std::mutex mTableLock; // samples and names may be loaded from the loading thread
    std::array<std::shared_ptr<const PcmData>, kMaxSamples> mSamples;
    std::array<std::string, kMaxSamples> mNames;
    std::array<double, kMaxSamples> mBaseLevels;
    std::array<int, kMaxSamples> mBasePans;
    std::array<std::unique_ptr<MixerSoundInstance>, kMaxPlayers> mPlayers;
    double mMasterLevel = 1.0;
    double mMixerLevel = 1.0;
    uint32_t mLastSweep = 0;
    void* mWindow = nullptr;
};

} // namespace Tovo
