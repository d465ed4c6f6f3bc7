#pragma once

#include "gameplay/EffectFile.h"
#include "graphics/Geometry.h"

#include <array>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tovo {

class Image;
class ParticleSystem;

// One effect file loaded for spawning: its emitter definitions and, per
// definition, its texture from the scene archive's image table.
class ParticleEffect {
public:
    // Finds a texture by its key (the scene archive's GetImageByKey by
    // default); null when the key is unknown. `release` drops a holder.
    struct TextureSource {
        std::function<Image*(std::string_view key)> acquire;
        std::function<void(std::string_view key)> release;
    };
    // Shows a message (text, caption); the system message box by default.
    using MessageSink = std::function<void(const std::string& text, const std::string& caption)>;

    ParticleEffect() = default;
    ~ParticleEffect();
    ParticleEffect(const ParticleEffect&) = delete;
    ParticleEffect& operator=(const ParticleEffect&) = delete;

    // Reads an effect file (backslashes and letter case as written on
    // Windows are resolved). False, with the effect left empty, when the file
    // cannot be read or is not a valid effect file (see LastError).
    bool Load(const std::string& path);
    // The same from bytes in memory; `name` is used in error messages.
    bool LoadFromMemory(std::span<const uint8_t> bytes, const std::string& name);
    // Uses definitions built in memory; texture paths are turned into keys
    // and their textures looked up as Load does.
    void SetDefinitions(std::vector<EmitterDefinition> definitions);
    // Releases the textures and empties the effect.
    void Clear();

    // Starts one emitter per definition at `point` in the process-wide
    // particle system, or in `system`.
    void Spawn(Vec2 point) const;
    void Spawn(Vec2 point, ParticleSystem& system) const;

    const std::vector<EmitterDefinition>& Definitions() const { return definitions; }
    const std::vector<Image*>& Textures() const { return textures; }
    bool Empty() const { return definitions.empty(); }
    const std::string& LastError() const { return lastError; }

    // Where every effect looks its textures up, and where the "Fill All
    // Textures" message goes; empty functions restore the defaults.
    static void SetTextureSource(TextureSource source);
    static void SetMessageSink(MessageSink sink);

private:
    void ResolveTextures();

    std::vector<EmitterDefinition> definitions;
    std::vector<Image*> textures;
    std::vector<std::string> acquiredKeys;
    std::string lastError;
};

// The game's effects, one per file of "data\effect\", in loading order.
struct GameEffects {
    ParticleEffect smogsmall;
    ParticleEffect son;
    ParticleEffect bigfire;
    ParticleEffect somefire;
    ParticleEffect rotate;
    ParticleEffect magicwand;
    ParticleEffect recolor;
    ParticleEffect killhammer;
    ParticleEffect trismall;
    ParticleEffect smallfire;
    ParticleEffect figures;
    ParticleEffect platefly;
    ParticleEffect fw1;
    ParticleEffect magicrain;
    ParticleEffect candlefire;
    ParticleEffect fw2;
    ParticleEffect fw3;
    ParticleEffect magicrain2;
    ParticleEffect magicrain3;
};

// The file names (without folder and extension) in loading order.
inline constexpr std::array<std::string_view, 19> kGameEffectNames = {
    "smogsmall",  "son",      "bigfire",   "somefire",   "rotate",    "magicwand", "recolor",
    "killhammer", "trismall", "smallfire", "figures",    "platefly",  "fw1",       "magicrain",
    "candlefire", "fw2",      "fw3",       "magicrain2", "magicrain3"};

// The process-wide effects.
GameEffects& TheGameEffects();
// The effect of a file name in kGameEffectNames, or null.
ParticleEffect* GameEffectByName(std::string_view name);
// Loads every effect from <folder>/data/effect/<name>.eff in loading order;
// returns how many loaded. A file that fails leaves its effect empty.
int LoadGameEffects(const std::filesystem::path& folder = {});
// Releases every effect's textures (at shutdown, before the archive closes).
void FreeGameEffects();

} // namespace Tovo
