// A sound player on the software mixer.
#pragma once

#include "audio/Mixer.h"
#include "audio/SoundInstance.h"

#include <memory>

namespace Tovo {

class MixerSoundInstance : public SoundInstance {
public:
    // Without a voice the player is mute: it accepts every call and never plays.
    // `masterLevel` is the manager's master level, read whenever the volume is applied.
    MixerSoundInstance(std::unique_ptr<SampleVoice> voice, const double* masterLevel);
    ~MixerSoundInstance() override;

    void Release() override;
    void SetBaseLevel(double level) override;
    void SetPanBase(int pan) override;
    void ShiftPitch(double steps) override;
    void SetLevel(double level) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetLevel() override;

    // Stops the sound where it is, keeping the auto-release flag.
    void Halt();
    // Re-applies the volume after a change of the master level.
    void ApplyVolume();
    // The voice's current frequency and volume (0 / -10000 for a mute player).
    uint32_t Frequency() const;
    int Attenuation() const;
    int EffectivePan() const;

private:
    void ApplyPan();

    std::unique_ptr<SampleVoice> mVoice;
    const double* mMasterLevel;
    uint32_t mStartFrequency = 0;
    int mBasePan = 0;
    int mPan = 0;
    double mBaseLevel = 1.0;
    double mLevel = 1.0;
    bool mReleased = false;
    bool mPlayed = false;
    bool mAutoRelease = false;
};

} // namespace Tovo
