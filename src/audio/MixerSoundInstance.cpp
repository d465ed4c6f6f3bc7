/*
 * Plays one sample through an optional SampleVoice, and stays mute when there is none. The volume
 * sent to the voice is the product of the player's own level, the sample's base level and the
 * manager's master level, which is read through a pointer, so the manager must outlive the player.
 * The pan is the base pan plus the player's own pan. A player is released either by an explicit
 * call or lazily, when IsReleased is polled after an auto-release playback has ended.
 */
#include "audio/MixerSoundInstance.h"

#include "audio/SoundManager.h"

#include <algorithm>
#include <cmath>

namespace Tovo {

MixerSoundInstance::MixerSoundInstance(std::unique_ptr<SampleVoice> voice,
                                       const double* masterLevel)
    : mVoice(std::move(voice)), mMasterLevel(masterLevel) {
    if (mVoice)
        mStartFrequency = mVoice->GetFrequency();
}

MixerSoundInstance::~MixerSoundInstance() = default;

void MixerSoundInstance::Release() {
    if (mVoice)
        mVoice->Stop();
    mReleased = true;
}

void MixerSoundInstance::SetBaseLevel(double level) {
    mBaseLevel = level;
    ApplyVolume();
}

void MixerSoundInstance::SetPanBase(int pan) {
    mBasePan = pan;
    ApplyPan();
}

void MixerSoundInstance::ShiftPitch(double steps) {
    if (!mVoice)
        return;
    // The shift is computed from the frequency the voice had at creation, so shifts do not add up.
    // Twelve steps from 22050 Hz give about 44100 Hz, and the result is clamped to 100 ... 100000
    // Hz.
    const double hz = mStartFrequency * std::pow(1.0594630943592953, steps);
    mVoice->SetFrequency(static_cast<uint32_t>(std::clamp(hz, 100.0, 100000.0)));
}

void MixerSoundInstance::SetLevel(double level) {
    mLevel = level;
    ApplyVolume();
}

void MixerSoundInstance::SetPan(int pan) {
    mPan = pan;
    ApplyPan();
}

bool MixerSoundInstance::Play(bool looping, bool autoRelease) {
    if (mVoice)
        mVoice->Stop();
    mPlayed = true;
    mAutoRelease = autoRelease;
    if (mVoice)
        mVoice->Play(looping);
    return true;
}

void MixerSoundInstance::Stop() {
    if (mVoice) {
        mVoice->Stop();
        mVoice->SetPosition(0);
    }
    // Stop clears auto-release, so a stopped player is only reclaimed after an explicit Release.
    mAutoRelease = false;
}

bool MixerSoundInstance::IsPlaying() {
    return mPlayed && mVoice && mVoice->IsPlaying();
}

bool MixerSoundInstance::IsReleased() {
    // Auto-release is lazy: a finished player becomes released only when it is polled here, as the
    // manager's sweep does.
    if (!mReleased && mAutoRelease && mPlayed && !IsPlaying())
        Release();
    return mReleased;
}

double MixerSoundInstance::GetLevel() {
    return mLevel;
}

void MixerSoundInstance::Halt() {
    if (mVoice)
        mVoice->Stop();
}

void MixerSoundInstance::ApplyVolume() {
    if (mVoice)
        mVoice->SetVolume(LevelToAttenuation(mLevel * mBaseLevel * *mMasterLevel));
}

void MixerSoundInstance::ApplyPan() {
    if (mVoice)
        mVoice->SetPan(static_cast<int>(
            std::clamp<long long>(static_cast<long long>(mBasePan) + mPan, -10000, 10000)));
}

uint32_t MixerSoundInstance::Frequency() const {
    return mVoice ? mVoice->GetFrequency() : 0;
}

int MixerSoundInstance::Attenuation() const {
    return mVoice ? mVoice->GetVolume() : -10000;
}

int MixerSoundInstance::EffectivePan() const {
    return mVoice ? mVoice->GetPan() : 0;
}

} // namespace Tovo
