// Software mixer: voices mixed in float at 44100 Hz stereo.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Tovo {

// Immutable PCM sample data, shared by every voice that plays it.
struct PcmData {
    int channels = 1; // 1 or 2, interleaved
    int rate = 22050; // frames per second
    int bits = 16;    // 8 (unsigned) or 16 (signed little-endian)
    std::vector<uint8_t> bytes;

    int BlockAlign() const { return channels * bits / 8; }
    size_t Frames() const { return BlockAlign() > 0 ? bytes.size() / BlockAlign() : 0; }
    // Sample `frame` of `channel` as -1 ... 1.
    float At(size_t frame, int channel) const;
};

class Mixer;

// Anything the mixer plays. A derived voice attaches itself to the mixer at
// the end of its constructor and detaches at the start of its destructor, so
// the audio thread never sees it half built. Mix() runs on the audio thread
// with the mixer's lock held and must neither allocate nor block.
class MixerVoice {
public:
    explicit MixerVoice(Mixer& mixer) : mMixer(mixer) {}
    virtual ~MixerVoice() { Detach(); }
    MixerVoice(const MixerVoice&) = delete;
    MixerVoice& operator=(const MixerVoice&) = delete;

    Mixer& GetMixer() const { return mMixer; }

protected:
    friend class Mixer;
    // Adds `frames` stereo frames into `out`.
    virtual void Mix(float* out, int frames) = 0;
    void Attach();
    void Detach();

    Mixer& mMixer;

private:
    int mSlot = -1;
};

// A static sound buffer with the controls of a hardware sound buffer: play
// once or looped, stop, position, status, volume and pan in hundredths of a
// decibel, and frequency.
class SampleVoice : public MixerVoice {
public:
    SampleVoice(Mixer& mixer, std::shared_ptr<const PcmData> data);
    ~SampleVoice() override { Detach(); }

    // A new voice sharing the sample data, with this voice's volume, pan and frequency.
    std::unique_ptr<SampleVoice> Duplicate() const;

    // Starts (or continues) from the current position.
    void Play(bool looping);
    // Stops at the current position.
    void Stop();
    bool IsPlaying() const;
    void SetPosition(size_t frame);
    size_t GetPosition() const;
    // -10000 (silent) ... 0 (full).
    void SetVolume(int hundredthsDb);
    int GetVolume() const;
    // -10000 (left only) ... 10000 (right only).
    void SetPan(int hundredthsDb);
    int GetPan() const;
    // Playback rate of the data; 100 ... 200000 Hz.
    void SetFrequency(uint32_t hz);
    uint32_t GetFrequency() const;

    const PcmData& Data() const { return *mData; }

protected:
    void Mix(float* out, int frames) override;

private:
    void UpdateGains();

    std::shared_ptr<const PcmData> mData;
    // Written under the mixer's lock, read by Mix().
    bool mPlaying = false;
    bool mLooping = false;
    double mPosition = 0.0;
    int mVolume = 0;
    int mPan = 0;
    uint32_t mFrequency = 0;
    float mGainLeft = 1.0f;
    float mGainRight = 1.0f;
};

// A stream fed by a producer thread through a lock-free ring buffer of stereo
// frames at the mixer's rate. When the buffer runs dry the voice outputs
// silence, or stops when the producer marked the end of the stream.
class StreamVoice : public MixerVoice {
public:
    StreamVoice(Mixer& mixer, size_t capacityFrames);
    ~StreamVoice() override { Detach(); }

    // Producer side: copies up to `frames` frames; returns how many fit.
    size_t Write(const float* stereo, size_t frames);
    size_t FreeFrames() const;
    size_t BufferedFrames() const;
    void SetEndOfStream(bool ended);

    void Play();
    void Pause();
    // Stops and empties the buffer. The producer must not write meanwhile.
    void Stop();
    bool IsActive() const;
    bool IsPaused() const;
    // Linear gain, ramped over one mixing block to avoid clicks.
    void SetGain(float gain);

protected:
    void Mix(float* out, int frames) override;

private:
    std::vector<float> mRing;
    size_t mCapacity;
    std::atomic<size_t> mRead{0};
    std::atomic<size_t> mWrite{0};
    std::atomic<bool> mEnded{false};
    bool mActive = false;
    bool mPaused = false;
    float mGain = 1.0f;
    float mCurrentGain = 1.0f;
};

class Mixer {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kMaxVoices = 128;

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Fills `frames` interleaved stereo frames, clipped to -1 ... 1. Called by
    // the audio device's thread, or directly for offline rendering.
    void Render(float* out, int frames);
    // Renders `frames` frames into a new buffer (for tests and tools).
    std::vector<float> RenderOffline(size_t frames);

    // Guards the voices' play state; held only for short updates.
    std::mutex& Lock() { return mLock; }
    int VoiceCount() const;

private:
    friend class MixerVoice;
    int Register(MixerVoice* voice);
    void Unregister(int slot);

    static constexpr int kBlockFrames = 1024;
    mutable std::mutex mLock;
    std::array<MixerVoice*, kMaxVoices> mVoices{};
    std::array<float, kBlockFrames * kChannels> mScratch{};
};

} // namespace Tovo
