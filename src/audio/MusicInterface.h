// Background music: songs by integer id, played, faded and stopped.
#pragma once

#include <string>

namespace Tovo {

// The base class is the silent music player: every operation does nothing and
// returns false or 0. Volumes are 0 ... 1. Offsets are in milliseconds from the
// start of the song. Operations on an id that was never loaded (or failed to
// load) do nothing.
class MusicInterface {
public:
    virtual ~MusicInterface() = default;

    // Loads a file under an id: ".ogg", ".wav" and ".mp3" are streamed, any
    // other extension is a tracker module.
    virtual bool LoadSong(int id, const std::string& path) {
        (void)id;
        (void)path;
        return false;
    }
    // Plays at the song's maximum volume from the start or from `offset`.
    virtual void PlaySong(int id, int offset, bool noLoop) {
        (void)id;
        (void)offset;
        (void)noLoop;
    }
    // Stops; the volume becomes 0.
    virtual void StopSong(int id) { (void)id; }
    virtual void PauseSong(int id) { (void)id; }
    virtual void ResumeSong(int id) { (void)id; }
    virtual void StopAllSongs() {}
    virtual void UnloadSong(int id) { (void)id; }
    virtual void UnloadAllSongs() {}
    virtual void PauseAllSongs() {}
    virtual void ResumeAllSongs() {}
    // Plays from the current volume and raises it by `step` per UpdateSongs up
    // to the maximum.
    virtual void FadeInSong(int id, int offset, double step, bool noLoop) {
        (void)id;
        (void)offset;
        (void)step;
        (void)noLoop;
    }
    // Lowers the volume by `step` per UpdateSongs; stops at 0 when asked.
    virtual void FadeOutSong(int id, bool stopWhenDone, double step) {
        (void)id;
        (void)stopWhenDone;
        (void)step;
    }
    virtual void FadeOutAllSongs(bool stopWhenDone, double step) {
        (void)stopWhenDone;
        (void)step;
    }
    virtual void SetTrackVolume(int id, double volume) {
        (void)id;
        (void)volume;
    }
    // Sets the maximum and the current volume.
    virtual void SetTrackVolumeLimit(int id, double volume) {
        (void)id;
        (void)volume;
    }
    virtual bool IsSongPlaying(int id) {
        (void)id;
        return false;
    }
    // Global music volume applied on top of every song's volume.
    virtual void SetOverallMusicVolume(double volume) { (void)volume; }
    // Amplification of a tracker module (0.5 is normal, 1.0 doubles).
    virtual void SetSongAmplify(int id, double value) {
        (void)id;
        (void)value;
    }
    // Called once per application update: advances the fades.
    virtual void UpdateSongs() {}
};

} // namespace Tovo
