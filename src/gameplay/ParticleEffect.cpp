/*
 * Loads particle effect files into emitter definitions plus one texture per definition, and starts
 * emitters from them in a particle system. Load reads the file into memory and hands it to
 * LoadFromMemory, which parses it and passes the definitions to SetDefinitions. SetDefinitions
 * turns each texture path into a key, acquires the texture through the process-wide texture
 * source, and records every key it acquired so that Clear can release it. Each loading path calls
 * Clear first, so an effect never keeps textures from an earlier load. The game's fixed set of
 * effects lives in one process-wide GameEffects and is reached by name through a pointer array
 * ordered like kGameEffectNames.
 */
#include "gameplay/ParticleEffect.h"

#include "gameplay/ParticleSystem.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/WindowMessages.h"
#include "scene/SceneArchive.h"

#include <fstream>
#include <iterator>

namespace Tovo {

namespace {

// Effect files are a few kilobytes; anything far larger is not one, and
// reading it whole would only waste memory.
constexpr std::streamoff kMaxEffectFileSize = 64 * 1024 * 1024;

// Function-local static, built on first use and shared by every ParticleEffect; SetTextureSource
// replaces it for all of them at once.
ParticleEffect::TextureSource& CurrentTextureSource() {
    static ParticleEffect::TextureSource source;
    return source;
}

ParticleEffect::MessageSink& CurrentMessageSink() {
    static ParticleEffect::MessageSink sink;
    return sink;
}

Image* AcquireTexture(std::string_view key) {
    const auto& source = CurrentTextureSource();
    // Without an acquire function, the scene archive's image table is used through GetImageByKey.
    return source.acquire ? source.acquire(key) : GetImageByKey(key);
}

void ReleaseTexture(std::string_view key) {
    const auto& source = CurrentTextureSource();
    // Release follows whichever side acquired. With a custom acquire, the archive's
    // ReleaseImageByKey is skipped, and a source without a release function releases nothing.
    if (source.acquire) {
        if (source.release) {
            source.release(key);
        }
        return;
    }
    ReleaseImageByKey(key);
}

void ShowEffectMessage(const std::string& text, const std::string& caption) {
    const auto& sink = CurrentMessageSink();
    // An empty sink falls back to a system message box with an OK button.
    if (sink) {
        sink(text, caption);
    } else {
        ShowMessageBox(text, caption, MB_OK, nullptr);
    }
}

} // namespace

// Clear releases every acquired key, so destroying an effect hands its textures back to the
// source.
ParticleEffect::~ParticleEffect() {
    Clear();
}

void ParticleEffect::SetTextureSource(TextureSource source) {
    CurrentTextureSource() = std::move(source);
}

void ParticleEffect::SetMessageSink(MessageSink sink) {
    CurrentMessageSink() = std::move(sink);
}

void ParticleEffect::Clear() {
    // Only keys whose acquire returned non-null are listed, so a failed lookup is never released.
    for (const std::string& key : acquiredKeys) {
        ReleaseTexture(key);
    }
    acquiredKeys.clear();
    definitions.clear();
    textures.clear();
}

bool ParticleEffect::Load(const std::string& path) {
    Clear();
    // On failure to open, the effect stays empty from the Clear above, and lastError names the
    // path as the caller gave it.
    const std::filesystem::path resolved = ResolvePathCaseInsensitive(path);
    std::ifstream in(resolved, std::ios::binary);
    if (!in) {
        lastError = path + ": cannot be opened";
        return false;
    }
    // The size comes from seeking to the end. If tellg fails it returns -1, which the check below
    // rejects along with anything over 64 MiB.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxEffectFileSize) {
        lastError = path + ": not an effect file (size)";
        return false;
    }
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // If fewer than `size` bytes arrive, read fails and the load stops instead of parsing the
    // zero-filled tail of the buffer.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        lastError = path + ": read error";
        return false;
    }
    return LoadFromMemory(bytes, path);
}

bool ParticleEffect::LoadFromMemory(std::span<const uint8_t> bytes, const std::string& name) {
    Clear();
    EffectFile file;
    std::string error;
    // On a parse error the effect stays empty and lastError reads "<name>: <parser message>".
    // lastError is cleared only on success.
    if (!ParseEffectFile(bytes, file, error)) {
        lastError = name + ": " + error;
        return false;
    }
    lastError.clear();
    SetDefinitions(std::move(file.definitions));
    return true;
}

void ParticleEffect::SetDefinitions(std::vector<EmitterDefinition> from) {
    // The Clear here covers callers that build definitions in memory: earlier textures are
    // released before the new ones are acquired.
    Clear();
    definitions = std::move(from);
    ResolveTextures();
}

void ParticleEffect::ResolveTextures() {
    // One slot per definition. A slot stays null when the definition has no texture path or its
    // key is unknown; Spawn relies on the two sizes matching.
    textures.assign(definitions.size(), nullptr);
    for (size_t i = 0; i < definitions.size(); ++i) {
        EmitterDefinition& d = definitions[i];
        if (d.TexturePath().empty()) {
            continue;
        }
        // The stored path is replaced by its key, as the definition is kept.
        const std::string key = TextureKeyFromPath(d.TexturePath());
        d.SetTexturePath(key);
        textures[i] = AcquireTexture(key);
        if (textures[i]) {
            acquiredKeys.push_back(key);
        }
    }
}

void ParticleEffect::Spawn(Vec2 point) const {
    Spawn(point, TheParticleSystem());
}

void ParticleEffect::Spawn(Vec2 point, ParticleSystem& system) const {
    // A size mismatch shows "Fill All Textures" through the message sink and spawns nothing.
    if (textures.size() != definitions.size()) {
        ShowEffectMessage("Fill All Textures", "Error");
        return;
    }
    for (size_t i = 0; i < definitions.size(); ++i) {
        CEmmiter* emitter = system.FreeEmitter();
        // Stops at the first definition without a texture, or when no emitter is free; emitters
        // already started keep running. Example: with three definitions and a null second texture,
        // only the first emitter starts.
        if (!emitter || !textures[i]) {
            return;
        }
        emitter->Start(definitions[i], textures[i], point);
    }
}

GameEffects& TheGameEffects() {
    static GameEffects effects;
    return effects;
}

namespace {

// Must list the fields in the same order as kGameEffectNames, since lookup and loading both index
// this array by a name's position. A new effect needs a field, a name and a slot here, all in the
// same place.
std::array<ParticleEffect*, kGameEffectNames.size()> GameEffectsInOrder() {
    GameEffects& e = TheGameEffects();
    return {&e.smogsmall, &e.son,      &e.bigfire,    &e.somefire,  &e.rotate,
            &e.magicwand, &e.recolor,  &e.killhammer, &e.trismall,  &e.smallfire,
            &e.figures,   &e.platefly, &e.fw1,        &e.magicrain, &e.candlefire,
            &e.fw2,       &e.fw3,      &e.magicrain2, &e.magicrain3};
}

} // namespace

ParticleEffect* GameEffectByName(std::string_view name) {
    const auto effects = GameEffectsInOrder();
    for (size_t i = 0; i < kGameEffectNames.size(); ++i) {
        // Linear search over the names. The effect at the same index is returned, e.g. "bigfire"
        // at index 2 gives &bigfire.
        if (kGameEffectNames[i] == name) {
            return effects[i];
        }
    }
    return nullptr;
}

int LoadGameEffects(const std::filesystem::path& folder) {
    const auto effects = GameEffectsInOrder();
    int loaded = 0;
    for (size_t i = 0; i < kGameEffectNames.size(); ++i) {
        // With an empty folder the backslash path goes to Load as written; otherwise it is passed
        // through NormaliseSeparators and joined under the folder.
        const std::string relative = "data\\effect\\" + std::string(kGameEffectNames[i]) + ".eff";
        const std::string path =
            folder.empty() ? relative : (folder / NormaliseSeparators(relative)).string();
        // A failing file leaves that effect empty and does not stop the others from loading.
        if (effects[i]->Load(path)) {
            ++loaded;
        }
    }
    return loaded;
}

void FreeGameEffects() {
    // Clear releases textures but keeps the effect objects, so the effects can be loaded again.
    for (ParticleEffect* effect : GameEffectsInOrder()) {
        effect->Clear();
    }
}

} // namespace Tovo
