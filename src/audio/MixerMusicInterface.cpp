/*
 * Streams songs into the shared mixer. Each loaded song keeps a decoder and, when a mixer exists,
 * a StreamVoice whose ring Fill tops up with frames resampled from the decoder's rate to 44100 Hz.
 * Public calls take mLock and change a song's state; Fill runs on start or resume (a prefill),
 * from Pump, or from the feeder thread when one was started. The gain sent to the voice is the
 * song's volume times the overall volume, times amplify*2 for modules. UpdateSongs moves fades on
 * one step per call.
 */
#include "audio/MixerMusicInterface.h"

#include "audio/SoundDecoders.h"
#include "audio/SoundFiles.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>
#include <vector>

namespace Tovo {

namespace {

// 32768 frames at 44100 Hz is about 0.74 s.
constexpr size_t kRingFrames = 32768;   // about 0.75 s buffered per song
constexpr size_t kPrefillFrames = 8192; // decoded at once when a song starts
constexpr size_t kDecodeChunk = 4096;
// Fades accumulate a step per update; values this close to a limit count as reaching it.
constexpr double kFadeEpsilon = 1e-9;

} // namespace

struct MixerMusicInterface::Song {
    std::unique_ptr<StreamDecoder> decoder;
    std::unique_ptr<StreamVoice> voice;
    bool isModule = false;
    double volume = 1.0;
    double maxVolume = 1.0;
    double fadeStep = 0.0;
    bool stopWhenFaded = false;
    // Modules are scaled by amplify*2, so the default 0.5 leaves them unchanged.
    double amplify = 0.5;
    bool noLoop = false;
    bool running = false; // started and not stopped: the decoder feeds the voice
    bool ended = false;   // the decoder reached the end and no loop follows
    // Resampling state from the decoder's rate to the mixer's.
    double phase = 0.0;
    float last[2] = {0.0f, 0.0f};
    // Both buffers are reused from chunk to chunk.
    std::vector<int16_t> decoded;
    std::vector<float> resampled;
};

MixerMusicInterface::MixerMusicInterface(std::shared_ptr<Mixer> mixer, bool threaded)
    : mMixer(std::move(mixer)) {
    // Without the thread, the rings are topped up only by the prefill and by Pump.
    if (threaded)
        mFeeder = std::thread([this] { FeederLoop(); });
}

MixerMusicInterface::~MixerMusicInterface() {
    {
        std::lock_guard<std::mutex> guard(mLock);
        // mQuit is set under the lock, so the feeder cannot miss it between its check and its
        // wait. The feeder is joined before the songs it uses are cleared.
        mQuit = true;
    }
    mWake.notify_all();
    if (mFeeder.joinable())
        mFeeder.join();
    std::lock_guard<std::mutex> guard(mLock);
    mSongs.clear();
}

MixerMusicInterface::Song* MixerMusicInterface::Find(int id) {
    const auto it = mSongs.find(id);
    return it == mSongs.end() ? nullptr : it->second.get();
}

bool MixerMusicInterface::LoadSong(int id, const std::string& path) {
    // A path with no dot gets an empty extension and is opened as a module.
    const size_t dot = path.find_last_of('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    // The file is read and the decoder opened before the lock is taken, so the feeder and the main
    // thread are not held up meanwhile.
    std::optional<std::vector<uint8_t>> file = ReadSoundFile(path);
    std::unique_ptr<StreamDecoder> decoder;
    bool isModule = false;
    if (file) {
        auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(*file));
        if (extension == "ogg")
            decoder = OpenOggStream(bytes);
        else if (extension == "wav")
            decoder = OpenWavStream(bytes);
        else if (extension == "mp3")
            decoder = OpenMp3Stream(bytes);
        else {
            decoder = OpenModuleStream(bytes);
            isModule = true;
        }
    }
    std::lock_guard<std::mutex> guard(mLock);
    // The old song is dropped even when the new one fails to load, so the id is left empty.
    mSongs.erase(id); // a new load under the same id replaces the old song
    if (!decoder)
        return false;
    auto song = std::make_unique<Song>();
    song->decoder = std::move(decoder);
    song->isModule = isModule;
    // Without a mixer, the song keeps a decoder but no voice, and Fill does nothing for it.
    if (mMixer)
        song->voice = std::make_unique<StreamVoice>(*mMixer, kRingFrames);
    mSongs[id] = std::move(song);
    return true;
}

void MixerMusicInterface::ApplyVolume(Song& song) {
    if (!song.voice)
        return;
    double gain = song.volume * mOverallVolume;
    if (song.isModule)
        gain *= song.amplify * 2.0;
    song.voice->SetGain(static_cast<float>(std::max(gain, 0.0)));
}

void MixerMusicInterface::Stop(Song& song) {
    song.running = false;
    if (song.voice)
        song.voice->Stop();
}

void MixerMusicInterface::Start(Song& song, int offset, bool noLoop) {
    song.noLoop = noLoop;
    // Stopping first empties the ring, so no old frames play. An offset below 1 starts from the
    // beginning. The 8192-frame prefill comes before Play so playback does not start on an empty
    // ring, and the notify wakes the feeder to fill the rest.
    Stop(song);
    song.decoder->Seek(offset >= 1 ? static_cast<uint32_t>(offset) : 0);
    song.phase = 0.0;
    song.last[0] = song.last[1] = 0.0f;
    song.ended = false;
    song.running = true;
    ApplyVolume(song);
    Fill(song, kPrefillFrames);
    if (song.voice)
        song.voice->Play();
    mWake.notify_all();
}

void MixerMusicInterface::Fill(Song& song, size_t maxFrames) {
    if (!song.voice || !song.running || song.ended)
        return;
    const int channels = song.decoder->Channels();
    const int rate = song.decoder->Rate();
    if (channels < 1 || channels > 2 || rate <= 0) {
        song.ended = true;
        song.voice->SetEndOfStream(true);
        return;
    }
    // Input frames per output frame: 22050 Hz gives 0.5, and 48000 Hz gives about 1.088.
    const double step = static_cast<double>(rate) / Mixer::kRate;
    bool rewoundEmpty = false;
    size_t produced = 0;
    while (produced < maxFrames) {
        const size_t room = std::min(song.voice->FreeFrames(), maxFrames - produced);
        // Input frames that yield at most `room` output frames (interpolation
        // may give one more than room * step, hence the margin).
        const size_t want =
            room > 2 ? std::min<size_t>(static_cast<size_t>((room - 2) * step), kDecodeChunk) : 0;
        if (want == 0)
            break;
        song.decoded.resize(want * channels);
        const long got = song.decoder->Read(song.decoded.data(), want);
        if (got <= 0) {
            // End of the song (or a decoding error): loop back unless told not to.
            if (got == 0 && !song.noLoop && !rewoundEmpty && song.decoder->Seek(0)) {
                rewoundEmpty = true;
                continue;
            }
            song.ended = true;
            song.voice->SetEndOfStream(true);
            break;
        }
        rewoundEmpty = false;
        // Linear interpolation; position 0 is the last frame of the previous chunk.
        song.resampled.clear();
        double pos = song.phase;
        const size_t n = static_cast<size_t>(got);
        // Index 0 is the previous chunk's last frame, and index i is decoded frame i-1. Mono data
        // gives channel 0 for both channels.
        auto frame = [&](size_t i, int c) -> float {
            if (i == 0)
                return song.last[c];
            const int16_t v = song.decoded[(i - 1) * channels + (channels == 2 ? c : 0)];
            return v / 32768.0f;
        };
        // An output frame is made only while both neighbours i and i+1 exist. With n 4 and step
        // 0.5 from phase 0, positions 0 to 3.5 give 8 frames, pos ends at 4.0 and the new phase is
        // 0.
        while (static_cast<size_t>(pos) + 1 <= n) {
            const size_t i = static_cast<size_t>(pos);
            const float f = static_cast<float>(pos - static_cast<double>(i));
            for (int c = 0; c < 2; ++c) {
                const float a = frame(i, c);
                const float b = frame(i + 1, c);
                song.resampled.push_back(a + (b - a) * f);
            }
            pos += step;
        }
        song.phase = pos - static_cast<double>(n);
        song.last[0] = frame(n, 0);
        song.last[1] = frame(n, 1);
        const size_t frames = song.resampled.size() / 2;
        // want was sized so these frames fit the free room.
        song.voice->Write(song.resampled.data(), frames);
        produced += frames;
    }
}

void MixerMusicInterface::PlaySong(int id, int offset, bool noLoop) {
    std::lock_guard<std::mutex> guard(mLock);
    Song* song = Find(id);
    if (!song)
        return;
    // Playing restarts at the volume limit and cancels any fade.
    song->volume = song->maxVolume;
    song->fadeStep = 0.0;
    Start(*song, offset, noLoop);
}

void MixerMusicInterface::StopSong(int id) {
    std::lock_guard<std::mutex> guard(mLock);
    if (Song* song = Find(id)) {
        Stop(*song);
        song->volume = 0.0;
        song->fadeStep = 0.0;
        ApplyVolume(*song);
    }
}

void MixerMusicInterface::PauseSong(int id) {
    std::lock_guard<std::mutex> guard(mLock);
    if (Song* song = Find(id); song && song->voice)
        song->voice->Pause();
}

void MixerMusicInterface::ResumeSong(int id) {
    std::lock_guard<std::mutex> guard(mLock);
    Song* song = Find(id);
    // A song whose voice is already playing is left alone.
    if (!song || !song->voice || song->voice->IsActive())
        return;
    // Continues where the song was paused or stopped; a song that had played
    // out stays at its end.
    song->running = true;
    // Marking the end again lets a played-out song's voice go inactive once it is empty, instead
    // of playing silence.
    if (song->ended)
        song->voice->SetEndOfStream(true);
    Fill(*song, kPrefillFrames);
    song->voice->Play();
    mWake.notify_all();
}

void MixerMusicInterface::StopAllSongs() {
    std::lock_guard<std::mutex> guard(mLock);
    for (auto& [id, song] : mSongs) {
        Stop(*song);
        song->volume = 0.0;
        song->fadeStep = 0.0;
        ApplyVolume(*song);
    }
}

void MixerMusicInterface::UnloadSong(int id) {
    std::lock_guard<std::mutex> guard(mLock);
    mSongs.erase(id);
}

void MixerMusicInterface::UnloadAllSongs() {
    std::lock_guard<std::mutex> guard(mLock);
    mSongs.clear();
}

void MixerMusicInterface::PauseAllSongs() {
    std::lock_guard<std::mutex> guard(mLock);
    for (auto& [id, song] : mSongs) {
        if (song->voice && song->voice->IsActive())
            song->voice->Pause();
    }
}

void MixerMusicInterface::ResumeAllSongs() {
    std::lock_guard<std::mutex> guard(mLock);
    for (auto& [id, song] : mSongs) {
        if (song->voice && song->voice->IsPaused())
            song->voice->Play();
    }
}

void MixerMusicInterface::FadeInSong(int id, int offset, double step, bool noLoop) {
    std::lock_guard<std::mutex> guard(mLock);
    Song* song = Find(id);
    if (!song)
        return;
    // The volume is not reset here: the fade climbs from the current volume by step per
    // UpdateSongs call. From 0 with step 0.1 it reaches a limit of 1 in 10 calls.
    song->fadeStep = step;
    Start(*song, offset, noLoop);
}

void MixerMusicInterface::FadeOutSong(int id, bool stopWhenDone, double step) {
    std::lock_guard<std::mutex> guard(mLock);
    Song* song = Find(id);
    // Only an audible song starts fading, and the step is negated.
    if (song && song->volume > 0.0) {
        song->fadeStep = -step;
        song->stopWhenFaded = stopWhenDone;
    }
}

void MixerMusicInterface::FadeOutAllSongs(bool stopWhenDone, double step) {
    std::lock_guard<std::mutex> guard(mLock);
    for (auto& [id, song] : mSongs) {
        if (song->volume > 0.0) {
            song->fadeStep = -step;
            song->stopWhenFaded = stopWhenDone;
        }
    }
}

void MixerMusicInterface::SetTrackVolume(int id, double volume) {
    std::lock_guard<std::mutex> guard(mLock);
    if (Song* song = Find(id)) {
        song->volume = volume;
        ApplyVolume(*song);
    }
}

void MixerMusicInterface::SetTrackVolumeLimit(int id, double volume) {
    std::lock_guard<std::mutex> guard(mLock);
    if (Song* song = Find(id)) {
        song->maxVolume = volume;
        // The limit also becomes the current volume and is the value PlaySong restores.
        song->volume = volume;
        ApplyVolume(*song);
    }
}

bool MixerMusicInterface::IsSongPlaying(int id) {
    std::lock_guard<std::mutex> guard(mLock);
    Song* song = Find(id);
    if (!song)
        return false;
    // A song without a voice reports whether it is running.
    if (!song->voice)
        return song->running;
    return song->voice->IsActive();
}

void MixerMusicInterface::SetOverallMusicVolume(double volume) {
    std::lock_guard<std::mutex> guard(mLock);
    mOverallVolume = std::clamp(volume, 0.0, 1.0);
    for (auto& [id, song] : mSongs)
        ApplyVolume(*song);
}

void MixerMusicInterface::SetSongAmplify(int id, double value) {
    std::lock_guard<std::mutex> guard(mLock);
    if (Song* song = Find(id)) {
        song->amplify = std::max(value, 0.0);
        ApplyVolume(*song);
    }
}

void MixerMusicInterface::UpdateSongs() {
    std::lock_guard<std::mutex> guard(mLock);
    for (auto& [id, song] : mSongs) {
        if (song->fadeStep == 0.0)
            continue;
        song->volume += song->fadeStep;
        // The epsilon absorbs rounding. Fading out from 1 in steps of 0.1 ends at exactly 0 after
        // 10 calls, and stopWhenFaded then stops the song.
        if (song->volume >= song->maxVolume - kFadeEpsilon) {
            song->volume = song->maxVolume;
            song->fadeStep = 0.0;
        } else if (song->volume <= kFadeEpsilon) {
            song->volume = 0.0;
            song->fadeStep = 0.0;
            if (song->stopWhenFaded)
                Stop(*song);
        }
        ApplyVolume(*song);
    }
}

void MixerMusicInterface::Pump() {
    std::lock_guard<std::mutex> guard(mLock);
    // Each song is filled up to a whole ring.
    for (auto& [id, song] : mSongs)
        Fill(*song, kRingFrames);
}

double MixerMusicInterface::SongVolume(int id) {
    std::lock_guard<std::mutex> guard(mLock);
    Song* song = Find(id);
    // An unknown id gives -1.
    return song ? song->volume : -1.0;
}

bool MixerMusicInterface::IsSongLoaded(int id) {
    std::lock_guard<std::mutex> guard(mLock);
    return Find(id) != nullptr;
}

// Tops every ring up a chunk at a time, letting the main thread (which takes
// the lock on every update) in between chunks, then sleeps until the emptiest
// ring is down to a quarter: a few wake-ups a second instead of one every
// 15 ms while the music plays on.
void MixerMusicInterface::FeederLoop() {
    std::unique_lock<std::mutex> lock(mLock);
    while (!mQuit) {
        for (bool more = true; more && !mQuit;) {
            more = false;
            for (auto& [id, song] : mSongs) {
                Fill(*song, kDecodeChunk);
                // A pass is repeated while any feeding song still has room for a whole chunk.
                more = more || (Feeding(*song) && song->voice->FreeFrames() >= kDecodeChunk);
            }
            if (more) {
                lock.unlock();
                std::this_thread::yield();
                lock.lock();
            }
        }
        size_t leastBuffered = kRingFrames;
        for (auto& [id, song] : mSongs) {
            if (Feeding(*song))
                leastBuffered = std::min(leastBuffered, song->voice->BufferedFrames());
        }
        // The sleep lasts as long as the emptiest ring takes to drain to a quarter, held between
        // 15 and 250 ms. A full ring leaves 24576 spare frames, about 557 ms, so it sleeps 250 ms.
        // A ring at 8192 frames or less gives 15 ms, and with no feeding song the sleep is 250 ms.
        const size_t spare = leastBuffered > kRingFrames / 4 ? leastBuffered - kRingFrames / 4 : 0;
        const auto rest = std::chrono::milliseconds(
            std::clamp<int64_t>(static_cast<int64_t>(spare * 1000 / Mixer::kRate), 15, 250));
        // Start, ResumeSong and the destructor notify mWake, which ends the wait early.
        mWake.wait_for(lock, rest);
    }
}

bool MixerMusicInterface::Feeding(const Song& song) {
    return song.voice && song.running && !song.ended;
}

} // namespace Tovo
