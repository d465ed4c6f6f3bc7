// The music player on the software mixer: streamed songs with fades.
#pragma once

#include "audio/Mixer.h"
#include "audio/MusicInterface.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace Tovo {

class StreamDecoder;

class MixerMusicInterface : public MusicInterface {
public:
    // With `threaded` a feeder thread keeps every playing song decoded ahead;
    // otherwise the owner calls Pump() before rendering (offline rendering).
    explicit MixerMusicInterface(std::shared_ptr<Mixer> mixer, bool threaded = true);
    ~MixerMusicInterface() override;

    bool LoadSong(int id, const std::string& path) override;
    void PlaySong(int id, int offset, bool noLoop) override;
    void StopSong(int id) override;
    void PauseSong(int id) override;
    void ResumeSong(int id) override;
    void StopAllSongs() override;
    void UnloadSong(int id) override;
    void UnloadAllSongs() override;
    void PauseAllSongs() override;
    void ResumeAllSongs() override;
    void FadeInSong(int id, int offset, double step, bool noLoop) override;
    void FadeOutSong(int id, bool stopWhenDone, double step) override;
    void FadeOutAllSongs(bool stopWhenDone, double step) override;
    void SetTrackVolume(int id, double volume) override;
    void SetTrackVolumeLimit(int id, double volume) override;
    bool IsSongPlaying(int id) override;
    void SetOverallMusicVolume(double volume) override;
    void SetSongAmplify(int id, double value) override;
    void UpdateSongs() override;

    // Decodes ahead for every playing song.
    void Pump();
    // The song's current volume (0 ... maximum), -1 for an unknown id.
    double SongVolume(int id);
    bool IsSongLoaded(int id);

private:
    struct Song;
    Song* Find(int id);
    void Start(Song& song, int offset, bool noLoop);
    void Stop(Song& song);
    void ApplyVolume(Song& song);
    void Fill(Song& song, size_t maxFrames);
    void FeederLoop();
    // The song is playing and its decoder has more to give.
    static bool Feeding(const Song& song);

    std::shared_ptr<Mixer> mMixer;
    std::mutex mLock; // songs and their decoders
    std::map<int, std::unique_ptr<Song>> mSongs;
    double mOverallVolume = 1.0;

    std::thread mFeeder;
    std::condition_variable mWake;
    bool mQuit = false;
};

} // namespace Tovo
