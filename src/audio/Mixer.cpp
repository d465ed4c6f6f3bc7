/*
 * A software mixer that sums its voices into interleaved stereo floats at 44100 Hz. Voices sit in
 * a fixed table of slots, and Render mixes every registered voice block by block into a scratch
 * buffer, then clips the result. SampleVoice plays shared PCM data at any frequency with linear
 * interpolation. StreamVoice plays frames that a producer thread pushes into a ring buffer.
 * Control calls take the mixer's lock, which Render holds across all Mix calls, while the ring's
 * read and write counters are atomics so the producer can write without the lock.
 */
#include "audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tovo {

namespace {

// Hundredths of a decibel to linear amplitude, 10^(h/2000): 0 gives 1, -600 gives about 0.501, and
// -10000 or less is exact silence.
float DecibelGain(int hundredthsDb) {
    if (hundredthsDb <= -10000)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

} // namespace

// 8-bit samples are unsigned around 128 (0 gives -1.0, 255 gives about 0.992). 16-bit samples are
// signed little-endian. For 16-bit stereo, frame 3 of channel 1 starts at byte 3*4+2 = 14.
float PcmData::At(size_t frame, int channel) const {
    const size_t offset = frame * BlockAlign() + static_cast<size_t>(channel) * (bits / 8);
    if (bits == 8)
        return (static_cast<int>(bytes[offset]) - 128) / 128.0f;
    const int16_t value = static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
    return value / 32768.0f;
}

// --- MixerVoice ---

void MixerVoice::Attach() {
    // Registering under the lock keeps Render from seeing the table mid-change. When every slot is
    // taken, mSlot stays -1 and the voice is never mixed.
    std::lock_guard<std::mutex> guard(mMixer.mLock);
    if (mSlot < 0)
        mSlot = mMixer.Register(this);
}

void MixerVoice::Detach() {
    // Resetting the slot to -1 makes a second call, as from the base destructor after a derived
    // one, do nothing.
    std::lock_guard<std::mutex> guard(mMixer.mLock);
    if (mSlot >= 0)
        mMixer.Unregister(mSlot);
    mSlot = -1;
}

// --- SampleVoice ---

SampleVoice::SampleVoice(Mixer& mixer, std::shared_ptr<const PcmData> data)
    : MixerVoice(mixer), mData(std::move(data)) {
    // The voice starts at the data's own rate, so it plays at normal pitch.
    mFrequency = static_cast<uint32_t>(mData->rate);
    Attach();
}

std::unique_ptr<SampleVoice> SampleVoice::Duplicate() const {
    auto copy = std::make_unique<SampleVoice>(mMixer, mData);
    // The lock is taken only after the copy is built, because its constructor locks the same
    // non-recursive mutex in Attach.
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    copy->mVolume = mVolume;
    copy->mPan = mPan;
    copy->mFrequency = mFrequency;
    // The copy's gains would otherwise stay at their default of 1 whatever volume and pan were
    // copied.
    copy->UpdateGains();
    return copy;
}

void SampleVoice::Play(bool looping) {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    mLooping = looping;
    // A buffer with no frames never starts.
    mPlaying = mData->Frames() > 0;
}

void SampleVoice::Stop() {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    mPlaying = false;
}

bool SampleVoice::IsPlaying() const {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    return mPlaying;
}

void SampleVoice::SetPosition(size_t frame) {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    // The end itself is allowed; Mix wraps such a position back to 0 before reading.
    mPosition = static_cast<double>(std::min(frame, mData->Frames()));
}

size_t SampleVoice::GetPosition() const {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    return static_cast<size_t>(mPosition);
}

void SampleVoice::SetVolume(int hundredthsDb) {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    mVolume = std::clamp(hundredthsDb, -10000, 0);
    UpdateGains();
}

int SampleVoice::GetVolume() const {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    return mVolume;
}

void SampleVoice::SetPan(int hundredthsDb) {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    mPan = std::clamp(hundredthsDb, -10000, 10000);
    UpdateGains();
}

int SampleVoice::GetPan() const {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    return mPan;
}

void SampleVoice::SetFrequency(uint32_t hz) {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    mFrequency = std::clamp<uint32_t>(hz, 100, 200000);
}

uint32_t SampleVoice::GetFrequency() const {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    return mFrequency;
}

// With pan 600, the left gain is DecibelGain(-600), about 0.501, and the right keeps the full
// volume gain.
void SampleVoice::UpdateGains() {
    // Pan attenuates the opposite side only, as hardware sound buffers do.
    const float gain = DecibelGain(mVolume);
    mGainLeft = gain * (mPan > 0 ? DecibelGain(-mPan) : 1.0f);
    mGainRight = gain * (mPan < 0 ? DecibelGain(mPan) : 1.0f);
}

void SampleVoice::Mix(float* out, int frames) {
    if (!mPlaying)
        return;
    const PcmData& data = *mData;
    const size_t count = data.Frames();
    // The voice advances this many data frames per output frame; 22050 Hz data gives 0.5.
    const double step = static_cast<double>(mFrequency) / Mixer::kRate;
    const bool stereo = data.channels == 2;
    if (count == 0) {
        mPlaying = false;
        return;
    }
    const double end = static_cast<double>(count);
    for (int i = 0; i < frames; ++i) {
        // The index must be below count before any sample is read.
        if (mPosition >= end) // a looping voice whose position was set at the end
            mPosition = std::fmod(mPosition, end);
        const size_t index = static_cast<size_t>(mPosition);
        const float frac = static_cast<float>(mPosition - static_cast<double>(index));
        size_t next = index + 1;
        // The last frame interpolates toward frame 0 when looping, otherwise toward itself.
        if (next >= count)
            next = mLooping ? 0 : index;
        float left = data.At(index, 0);
        left += (data.At(next, 0) - left) * frac;
        // Mono data feeds the same sample to both channels.
        float right = left;
        if (stereo) {
            right = data.At(index, 1);
            right += (data.At(next, 1) - right) * frac;
        }
        // The voice adds into out, which Render has cleared for the block.
        out[2 * i] += left * mGainLeft;
        out[2 * i + 1] += right * mGainRight;
        mPosition += step;
        if (mPosition >= end) {
            if (!mLooping) {
                // A finished buffer stops and rewinds.
                mPlaying = false;
                mPosition = 0.0;
                return;
            }
            // The wrap keeps the fractional overshoot, so the loop stays in phase.
            mPosition = std::fmod(mPosition, end);
        }
    }
}

// --- StreamVoice ---

StreamVoice::StreamVoice(Mixer& mixer, size_t capacityFrames)
    : MixerVoice(mixer), mRing(std::max<size_t>(capacityFrames, 1) * 2),
      mCapacity(std::max<size_t>(capacityFrames, 1)) {
    // Attaching last means Render sees the ring only after it is sized.
    Attach();
}

// The counters only grow and are never wrapped; their difference is the number of buffered frames.
// With capacity 32768, write 40000 and read 10000, 30000 are buffered and 2768 are free.
size_t StreamVoice::FreeFrames() const {
    return mCapacity -
           (mWrite.load(std::memory_order_relaxed) - mRead.load(std::memory_order_acquire));
}

size_t StreamVoice::BufferedFrames() const {
    return mWrite.load(std::memory_order_acquire) - mRead.load(std::memory_order_acquire);
}

// Only one producer may write. The acquire load of mRead frees slots the mixer has finished with,
// and the release store of mWrite publishes the samples before the new count.
size_t StreamVoice::Write(const float* stereo, size_t frames) {
    const size_t write = mWrite.load(std::memory_order_relaxed);
    const size_t room = mCapacity - (write - mRead.load(std::memory_order_acquire));
    const size_t n = std::min(frames, room);
    for (size_t i = 0; i < n; ++i) {
        // A slot is the frame counter modulo capacity, times two floats.
        const size_t at = ((write + i) % mCapacity) * 2;
        mRing[at] = stereo[2 * i];
        mRing[at + 1] = stereo[2 * i + 1];
    }
    mWrite.store(write + n, std::memory_order_release);
    return n;
}

void StreamVoice::SetEndOfStream(bool ended) {
    mEnded.store(ended, std::memory_order_release);
}

void StreamVoice::Play() {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    mActive = true;
    mPaused = false;
    // The gain ramp starts from the target, not from a value left over from an earlier play.
    mCurrentGain = mGain;
}

void StreamVoice::Pause() {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    if (mActive)
        mPaused = true;
}

void StreamVoice::Stop() {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    mActive = false;
    mPaused = false;
    // Resetting both counters and the end flag empties the ring, so a restarted stream does not
    // end at once.
    mRead.store(0, std::memory_order_relaxed);
    mWrite.store(0, std::memory_order_relaxed);
    mEnded.store(false, std::memory_order_relaxed);
}

bool StreamVoice::IsActive() const {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    return mActive && !mPaused;
}

bool StreamVoice::IsPaused() const {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    return mActive && mPaused;
}

void StreamVoice::SetGain(float gain) {
    std::lock_guard<std::mutex> guard(mMixer.Lock());
    mGain = std::max(gain, 0.0f);
}

// At most the buffered frames are added; the rest of the block gets nothing from this voice. The
// gain ramps linearly from the last block's gain to the target: from 0 to 1 over 4 frames gives
// 0.25, 0.5, 0.75 and 1.0.
void StreamVoice::Mix(float* out, int frames) {
    if (!mActive || mPaused)
        return;
    const size_t read = mRead.load(std::memory_order_relaxed);
    const size_t available = mWrite.load(std::memory_order_acquire) - read;
    const size_t n = std::min(available, static_cast<size_t>(frames));
    const float start = mCurrentGain;
    const float delta = n > 0 ? (mGain - start) / static_cast<float>(n) : 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const size_t at = ((read + i) % mCapacity) * 2;
        const float gain = start + delta * static_cast<float>(i + 1);
        out[2 * i] += mRing[at] * gain;
        out[2 * i + 1] += mRing[at + 1] * gain;
    }
    mCurrentGain = mGain;
    mRead.store(read + n, std::memory_order_release);
    // A short buffer alone only leaves a gap; the voice goes inactive only when the producer has
    // also marked the end.
    if (n < static_cast<size_t>(frames) && mEnded.load(std::memory_order_acquire))
        mActive = false; // played out
}

// --- Mixer ---

Mixer::Mixer() = default;

Mixer::~Mixer() = default;

// The caller holds mLock. The first free slot is taken.
int Mixer::Register(MixerVoice* voice) {
    for (int i = 0; i < kMaxVoices; ++i) {
        if (!mVoices[i]) {
            mVoices[i] = voice;
            return i;
        }
    }
    return -1; // all slots taken: the voice stays silent
}

void Mixer::Unregister(int slot) {
    mVoices[slot] = nullptr;
}

int Mixer::VoiceCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(
        std::count_if(mVoices.begin(), mVoices.end(), [](MixerVoice* v) { return v != nullptr; }));
}

// Work is split into blocks because the scratch buffer holds only kBlockFrames frames. Each block
// is cleared, every voice adds to it, and the sum is clipped into out, with the lock held for the
// whole call.
void Mixer::Render(float* out, int frames) {
    std::lock_guard<std::mutex> guard(mLock);
    while (frames > 0) {
        const int block = std::min(frames, kBlockFrames);
        float* scratch = mScratch.data();
        std::fill(scratch, scratch + block * kChannels, 0.0f);
        for (MixerVoice* voice : mVoices) {
            if (voice)
                voice->Mix(scratch, block);
        }
        for (int i = 0; i < block * kChannels; ++i)
            out[i] = std::clamp(scratch[i], -1.0f, 1.0f);
        out += block * kChannels;
        frames -= block;
    }
}

// The buffer starts zeroed and is filled by Render block by block.
std::vector<float> Mixer::RenderOffline(size_t frames) {
    std::vector<float> out(frames * kChannels);
    size_t done = 0;
    while (done < frames) {
        const int block = static_cast<int>(std::min<size_t>(frames - done, kBlockFrames));
        Render(out.data() + done * kChannels, block);
        done += block;
    }
    return out;
}

} // namespace Tovo
