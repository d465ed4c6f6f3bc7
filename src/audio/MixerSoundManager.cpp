/*
 * Keeps a fixed table of decoded samples and a fixed pool of players on the software mixer. A
 * sample comes from a decoded cache file under the data folder, from a plain .wav beside the path,
 * or from an .mp3, .ogg or .au source; a decoded source is then written to the cache. The sample
 * table is guarded by mTableLock, while the player pool is used without it. Released players are
 * swept at most once per second of the injected clock, and only when a new player is created.
 */
#include "audio/MixerSoundManager.h"

#include "audio/MixerSoundInstance.h"
#include "audio/SoundDecoders.h"
#include "audio/SoundFiles.h"

#include <chrono>
#include <filesystem>

namespace Tovo {

namespace {

uint32_t SteadyMilliseconds() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

bool IsRelativePath(const std::string& path) {
    // Paths with a leading slash or a drive colon count as not relative. So do paths of two
    // characters or fewer, and none of these get a cache file.
    return path.size() > 2 && path[0] != '\\' && path[0] != '/' && path[1] != ':';
}

// Moves a decoder's result into shared read-only data, so voices and the table can hold it
// together. An empty result gives null.
std::shared_ptr<const PcmData> Share(std::optional<PcmData>&& pcm) {
    if (!pcm)
        return nullptr;
    return std::make_shared<const PcmData>(std::move(*pcm));
}

} // namespace

MixerSoundManager::MixerSoundManager(std::shared_ptr<Mixer> mixer,
                                     const SoundManagerOptions& options,
                                     std::function<uint32_t()> clockMs)
    : mMixer(std::move(mixer)), mOptions(options),
      mClock(clockMs ? std::move(clockMs) : std::function<uint32_t()>(SteadyMilliseconds)) {
    mBaseLevels.fill(1.0);
    mBasePans.fill(0);
    mLastSweep = mClock();
}

// Players go first, because they hold a pointer to mMasterLevel and their voices share sample data
// with the table.
MixerSoundManager::~MixerSoundManager() {
    FreeAllPlayers();
    FreeAllSamples();
}

bool MixerSoundManager::IsReady() {
    return mMixer != nullptr;
}

int MixerSoundManager::LoadSampleByName(const std::string& path) {
    int freeId = -1;
    {
        std::lock_guard<std::mutex> guard(mTableLock);
        // An entry that already has this name is returned as it is, without reloading.
        for (int id = 0; id < kMaxSamples; ++id) {
            if (!mNames[id].empty() && mNames[id] == path)
                return id;
        }
        // Free ids are taken from the top of the table down, while FindFreeSampleId hands them out
        // from the bottom up.
        for (int id = kMaxSamples - 1; id >= 0; --id) {
            if (!mSamples[id] && mNames[id].empty()) {
                freeId = id;
                break;
            }
        }
    }
    if (freeId < 0 || !LoadSampleAt(freeId, path))
        return -1;
    return freeId;
}

std::string MixerSoundManager::CachePathFor(const std::string& path) const {
    if (!IsRelativePath(path))
        return {};
    std::string relative = path;
    // Backslashes become slashes first, so the ".." check below also splits backslash names. For
    // example, "music\..\x" becomes "music/../x" and is refused.
    for (char& c : relative) {
        if (c == '\\')
            c = '/';
    }
    // A name from a manifest must not steer the cache write out of the cache folder.
    for (const auto& part : std::filesystem::path(relative)) {
        if (part == "..")
            return {};
    }
    std::string folder = mOptions.dataFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    // For example, folder "data" and path "sfx\boom" give "data/cached/sfx/boom.wav".
    return folder + "cached/" + relative + ".wav";
}

std::shared_ptr<const PcmData> MixerSoundManager::LoadWav(const std::string& path) const {
    const std::optional<std::vector<uint8_t>> bytes = ReadSoundFile(path);
    if (!bytes)
        return nullptr;
    std::optional<WavFile> wav = ParseWav(bytes->data(), bytes->size());
    // Empty data counts as a failed load, so the caller moves on to the next source.
    if (!wav || wav->pcm.Frames() == 0)
        return nullptr;
    // A cache file is stale once its source was changed (or removed).
    if (wav->hasDependency && SoundFileTime(wav->dependencyPath) != wav->dependencyTime)
        return nullptr;
    return std::make_shared<const PcmData>(std::move(wav->pcm));
}

void MixerSoundManager::Store(int id, std::shared_ptr<const PcmData> data) {
    std::lock_guard<std::mutex> guard(mTableLock);
    mSamples[id] = std::move(data);
}

bool MixerSoundManager::LoadSampleAt(int id, const std::string& path) {
    if (!ValidId(id))
        return false;
    // Any earlier sample under this id is dropped first. Without a mixer the id is left empty, yet
    // the call still reports success.
    FreeSample(id);
    if (!mMixer)
        return true;
    {
        std::lock_guard<std::mutex> guard(mTableLock);
        // The name is recorded before decoding, and it is cleared at the end if every source
        // fails.
        mNames[id] = path;
    }
    const std::string cachePath = CachePathFor(path);
    if (!cachePath.empty()) {
        if (auto cached = LoadWav(cachePath)) {
            Store(id, std::move(cached));
            return true;
        }
        std::error_code ec;
        // The cache folder is created only after a cache miss, so the write after a successful
        // decode has somewhere to go. A failure here is ignored; it only makes that later write
        // fail.
        std::filesystem::create_directories(std::filesystem::path(cachePath).parent_path(), ec);
    }
    if (auto wav = LoadWav(path + ".wav")) {
        Store(id, std::move(wav));
        return true;
    }
    struct Source {
        const char* extension;
        std::optional<PcmData> (*decode)(const uint8_t*, size_t, std::string*);
    };
    const Source sources[] = {{".mp3", DecodeMp3}, {".ogg", DecodeOgg}, {".au", ParseAu}};
    for (const Source& source : sources) {
        // MP3 is skipped unless the options enable it. The order .mp3, .ogg, .au decides which
        // source wins when several exist.
        if (source.decode == DecodeMp3 && !mOptions.useMp3)
            continue;
        const std::string sourcePath = path + source.extension;
        const std::optional<std::vector<uint8_t>> bytes = ReadSoundFile(sourcePath);
        if (!bytes)
            continue;
        std::shared_ptr<const PcmData> pcm =
            Share(source.decode(bytes->data(), bytes->size(), nullptr));
        if (!pcm || pcm->Frames() == 0)
            continue;
        if (!cachePath.empty())
            WriteCacheWav(cachePath, *pcm, sourcePath, SoundFileTime(sourcePath), kCacheKey);
        Store(id, std::move(pcm));
        return true;
    }
    // Nothing loaded: forget the name too, so a later LoadSampleByName of the
    // same path does not report this empty id as loaded.
    std::lock_guard<std::mutex> guard(mTableLock);
    mNames[id].clear();
    return false;
}

void MixerSoundManager::FreeSample(int id) {
    if (!ValidId(id))
        return;
    std::lock_guard<std::mutex> guard(mTableLock);
    mSamples[id].reset();
    mNames[id].clear();
}

void MixerSoundManager::SetMasterLevel(double level) {
    // Players read this field through a pointer, so storing it and re-applying each player's
    // volume is enough to update sounds that are already playing.
    mMasterLevel = level;
    for (auto& player : mPlayers) {
        if (player)
            player->ApplyVolume();
    }
}

bool MixerSoundManager::SetSampleLevel(int id, double level) {
    if (!ValidId(id))
        return false;
    std::lock_guard<std::mutex> guard(mTableLock);
    // Base level and pan are copied into a player only when it is created, so changes here do not
    // reach existing players.
    mBaseLevels[id] = level;
    return true;
}

bool MixerSoundManager::SetSamplePan(int id, int pan) {
    if (!ValidId(id))
        return false;
    std::lock_guard<std::mutex> guard(mTableLock);
    mBasePans[id] = pan;
    return true;
}

void MixerSoundManager::SweepReleased() {
    for (auto& player : mPlayers) {
        if (player && player->IsReleased())
            player.reset();
    }
}

SoundInstance* MixerSoundManager::CreatePlayer(int id) {
    if (!ValidId(id))
        return nullptr;
    const uint32_t now = mClock();
    // Unsigned subtraction keeps the interval right when the clock wraps. For example, last
    // 0xFFFFFF00 and now 0x2E8 give 256 + 744 = 1000.
    if (now - mLastSweep >= 1000) {
        SweepReleased();
        mLastSweep = now;
    }
    int slot = -1;
    for (int i = 0; i < kMaxPlayers && slot < 0; ++i) {
        if (!mPlayers[i])
            slot = i;
    }
    // This loop runs only when every slot is taken, so each entry is non-null here. The first
    // released player is discarded to make room.
    for (int i = 0; i < kMaxPlayers && slot < 0; ++i) {
        if (mPlayers[i]->IsReleased()) {
            mPlayers[i].reset();
            slot = i;
        }
    }
    // When the pool is full of players that are not released, creation fails with null.
    if (slot < 0)
        return nullptr;
    std::shared_ptr<const PcmData> data;
    double baseLevel;
    int basePan;
    {
        std::lock_guard<std::mutex> guard(mTableLock);
        data = mSamples[id];
        baseLevel = mBaseLevels[id];
        basePan = mBasePans[id];
    }
    std::unique_ptr<SampleVoice> voice;
    // With a mixer, an id without data yields no player. Without a mixer, a mute player is created
    // whatever the table holds.
    if (mMixer) {
        if (!data)
            return nullptr;
        voice = std::make_unique<SampleVoice>(*mMixer, std::move(data));
    }
    mPlayers[slot] = std::make_unique<MixerSoundInstance>(std::move(voice), &mMasterLevel);
    // Each setter re-applies its own part to the voice, so the new player starts with the sample's
    // pan and level.
    mPlayers[slot]->SetPanBase(basePan);
    mPlayers[slot]->SetBaseLevel(baseLevel);
    return mPlayers[slot].get();
}

void MixerSoundManager::FreeAllSamples() {
    for (int id = 0; id < kMaxSamples; ++id)
        FreeSample(id);
}

void MixerSoundManager::FreeAllPlayers() {
    for (auto& player : mPlayers)
        player.reset();
}

double MixerSoundManager::GetMixerLevel() {
    return mMixerLevel;
}

void MixerSoundManager::SetMixerLevel(double level) {
    mMixerLevel = level;
}

void MixerSoundManager::Idle() {}

void MixerSoundManager::BindWindow(void* window) {
    mWindow = window;
}

void MixerSoundManager::StopAllPlayers() {
    for (auto& player : mPlayers) {
        // Halt is used rather than Stop because it keeps the auto-release flag, so halted
        // auto-release players are still swept later.
        if (player)
            player->Halt();
    }
}

int MixerSoundManager::FindFreeSampleId() {
    std::lock_guard<std::mutex> guard(mTableLock);
    for (int id = 0; id < kMaxSamples; ++id) {
        // Counts up from 0 and looks only at loaded data, not at names.
        if (!mSamples[id])
            return id;
    }
    return -1;
}

int MixerSoundManager::CountSamples() {
    std::lock_guard<std::mutex> guard(mTableLock);
    int count = 0;
    for (const auto& sample : mSamples)
        count += sample ? 1 : 0;
    return count;
}

std::shared_ptr<const PcmData> MixerSoundManager::SampleData(int id) const {
    if (!ValidId(id))
        return nullptr;
    std::lock_guard<std::mutex> guard(mTableLock);
    return mSamples[id];
}

int MixerSoundManager::PlayerCount() const {
    int count = 0;
    for (const auto& player : mPlayers)
        count += player ? 1 : 0;
    return count;
}

} // namespace Tovo
