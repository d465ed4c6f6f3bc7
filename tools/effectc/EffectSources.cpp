#include "EffectSources.h"

#include "platform/Cp1251.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace Tovo::EffectCompiler {

namespace {

// Names of the flag bits, in bit order of the names list below.
struct FlagName {
    const char* name;
    uint32_t bit;
};
constexpr FlagName kFlagNames[] = {
    {"inUse", ParticleInUse},
    {"rotate", ParticleRotate},
    {"scale", ParticleScale},
    {"additive", ParticleAdditive},
    {"tint", ParticleTint},
    {"velocityInward", ParticleVelocityInward},
    {"velocityOutward", ParticleVelocityOutward},
};

struct ShapeKindName {
    int32_t kind;
    const char* name;
};
// Kind numbers with no entry here are written to the source as the bare number.
constexpr ShapeKindName kShapeKinds[] = {
    {ShapePoint, "point"},
    {ShapeSegment, "segment"},
    {ShapeBox, "box"},
    {ShapeRing, "ring"},
    {ShapeParallelogram, "parallelogram"},
    {ShapeLoaded, "loaded"},
};

// Which of the ten values s1..s10 each kind names, and how.
struct ShapeField {
    const char* name;
    int first;  // index of the x value (or the single value)
    int second; // index of the y value, -1 for a single value
};
// Kinds with no entry, ShapeLoaded and unknown numbers included, get no fields, and both ShapeJson
// and ReadShape then treat the ten values as a plain list. For a parallelogram, indices 2 and 3
// (s3, s4) are covered by no field, so their non-zero values end up under "unused".
std::vector<ShapeField> ShapeFields(int32_t kind) {
    switch (kind) {
    case ShapePoint:
        return {{"at", 0, 1}};
    case ShapeSegment:
        return {{"from", 0, 1}, {"to", 2, 3}};
    case ShapeBox:
        return {{"corner1", 0, 1}, {"corner2", 2, 3}};
    case ShapeParallelogram:
        return {{"origin", 0, 1}, {"axisA", 4, 5}, {"axisB", 6, 7}};
    case ShapeRing:
        return {{"centre", 0, 1}, {"radii", 8, 9}};
    default:
        return {};
    }
}

// Lowercase, two digits per byte, high nibble first; for example, bytes 0x1F, 0xA0 give "1fa0".
// HexByte accepts either case when reading back.
std::string Hex(const uint8_t* data, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// Used to leave all-zero blocks out of the JSON. An empty range counts as all zero.
bool AllZero(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (data[i]) {
            return false;
        }
    }
    return true;
}

// A float as JSON: a number when finite, otherwise its bit pattern as
// "0xXXXXXXXX". The number is the shortest decimal that reads back as the same
// float, so 0.1f is written "0.1" rather than the double nearest to it.
Json FloatJson(float v) {
    if (std::isfinite(v)) {
        char text[32];
        const auto result = std::to_chars(text, text + sizeof text, v);
        *result.ptr = '\0';
        return Json(std::strtod(text, nullptr));
    }
    // NaN and the infinities cannot be JSON numbers, so their raw bits are written instead, in the
    // ten-character form Reader::Float accepts. For example, positive infinity becomes
    // "0x7F800000".
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(bits));
    return Json(text);
}

Json Pair(float a, float b) {
    return Json::array({FloatJson(a), FloatJson(b)});
}

// Reading with the place of every value known, for error messages.
class Reader {
public:
    // The file name only prefixes SourceError messages. Every reading method throws through Fail
    // on the first bad value, so one compile reports at most one problem.
    explicit Reader(std::string file) : file(std::move(file)) {}

    // Marked noreturn so that the reading methods may end in a Fail call without returning a
    // value.
    [[noreturn]] void Fail(const std::string& field, const std::string& message) const {
        throw SourceError(file, field, message);
    }

    // Checks that `object` is an object with no keys outside `allowed`.
    void CheckObject(const Json& object, const std::string& field,
                     std::initializer_list<const char*> allowed) const {
        // Only unknown keys are errors. Missing keys are allowed, because every caller treats each
        // listed key as optional.
        if (!object.is_object()) {
            Fail(field, "must be an object");
        }
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (const char* name : allowed) {
                known = known || it.key() == name;
            }
            if (!known) {
                // For example, field "emitters[0].particle" with key "lifee" reports
                // "emitters[0].particle.lifee: unknown field".
                Fail(Join(field, it.key()), "unknown field");
            }
        }
    }

    float Float(const Json& value, const std::string& field) const {
        if (value.is_number()) {
            // Every number that rounds to a finite float is taken: the
            // shortest decimal of the largest float (3.4028235e+38) lies a
            // little above it. From halfway to the next power of two on, a
            // number rounds to infinity.
            constexpr double kRoundsToInfinity = 0x1.ffffffp127;
            const double v = value.get<double>();
            // The negated comparison also rejects a NaN value.
            if (!(std::fabs(v) < kRoundsToInfinity)) {
                Fail(field, "number out of the range of a 32-bit float");
            }
            return float(v);
        }
        if (value.is_string()) {
            const std::string text = value.get<std::string>();
            // The string must be exactly "0x" plus eight characters, and end must reach the last
            // of them, so trailing non-hex text fails.
            if (text.size() == 10 && text.rfind("0x", 0) == 0) {
                char* end = nullptr;
                const unsigned long bits = std::strtoul(text.c_str() + 2, &end, 16);
                if (end == text.c_str() + text.size()) {
                    // Eight characters cannot exceed 32 bits. memcpy reinterprets those bits
                    // unchanged, so NaN payloads survive.
                    const uint32_t b = uint32_t(bits);
                    float v;
                    std::memcpy(&v, &b, sizeof v);
                    return v;
                }
            }
        }
        Fail(field, "must be a number (or a float's bits as \"0xXXXXXXXX\")");
    }

    int32_t Int(const Json& value, const std::string& field) const {
        // A float-valued number such as 2.0 fails the integer test, and a value like 3000000000
        // fails the range test instead of wrapping.
        if (value.is_number_integer()) {
            const int64_t v = value.get<int64_t>();
            if (v >= std::numeric_limits<int32_t>::min() &&
                v <= std::numeric_limits<int32_t>::max()) {
                return int32_t(v);
            }
            Fail(field, "integer out of the 32-bit range");
        }
        Fail(field, "must be an integer");
    }

    // Element fields are named like "from[1]", so an error points at one coordinate.
    void Pair(const Json& value, const std::string& field, float& a, float& b) const {
        if (!value.is_array() || value.size() != 2) {
            Fail(field, "must be a pair [x, y]");
        }
        a = Float(value[0], field + "[0]");
        b = Float(value[1], field + "[1]");
    }

    // Exactly 2N hex digits are required, and out must hold at least N bytes.
    template <size_t N>
    void Bytes(const Json& value, const std::string& field, uint8_t* out) const {
        if (!value.is_string() || value.get<std::string>().size() != 2 * N) {
            Fail(field, "must be " + std::to_string(N) + " bytes as hex digits");
        }
        const std::string text = value.get<std::string>();
        for (size_t i = 0; i < N; ++i) {
            out[i] = HexByte(text[2 * i], text[2 * i + 1], field);
        }
    }

    // Any even length, including empty, is accepted.
    std::vector<uint8_t> HexVector(const Json& value, const std::string& field) const {
        if (!value.is_string() || value.get<std::string>().size() % 2 != 0) {
            Fail(field, "must be hex digits");
        }
        const std::string text = value.get<std::string>();
        std::vector<uint8_t> out(text.size() / 2);
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = HexByte(text[2 * i], text[2 * i + 1], field);
        }
        return out;
    }

    uint8_t HexByte(char high, char low, const std::string& field) const {
        auto digit = [&](char c) {
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0) {
                Fail(field, "not a hex digit");
            }
            return d;
        };
        // For example, '7' and 'f' give 7*16+15 = 127. A bad digit throws inside the lambda before
        // any byte is produced.
        return uint8_t(digit(high) * 16 + digit(low));
    }

    // An empty field makes the name the whole path, so top-level keys read as "emitters" rather
    // than ".emitters".
    static std::string Join(const std::string& field, const std::string& name) {
        return field.empty() ? name : field + "." + name;
    }

    std::string file;
};

// Keyframes are always written in full, while ReadKeyframe accepts any subset of these keys.
Json KeyframeJson(const Keyframe& k) {
    return Json{{"scale", FloatJson(k.scale)},
                {"angle", FloatJson(k.angle)},
                {"color", Json::array({FloatJson(k.red), FloatJson(k.green), FloatJson(k.blue),
                                       FloatJson(k.alpha)})}};
}

// Missing keys keep Keyframe's defaults. A color that is present must give all four channels.
Keyframe ReadKeyframe(const Reader& r, const Json& j, const std::string& field) {
    r.CheckObject(j, field, {"scale", "angle", "color"});
    Keyframe k;
    if (j.contains("scale")) {
        k.scale = r.Float(j["scale"], field + ".scale");
    }
    if (j.contains("angle")) {
        k.angle = r.Float(j["angle"], field + ".angle");
    }
    if (j.contains("color")) {
        const Json& c = j["color"];
        const std::string f = field + ".color";
        if (!c.is_array() || c.size() != 4) {
            r.Fail(f, "must be [red, green, blue, alpha]");
        }
        k.red = r.Float(c[0], f + "[0]");
        k.green = r.Float(c[1], f + "[1]");
        k.blue = r.Float(c[2], f + "[2]");
        k.alpha = r.Float(c[3], f + "[3]");
    }
    return k;
}

Json ShapeJson(const ShapeData& shape) {
    Json j;
    const char* name = nullptr;
    for (const auto& k : kShapeKinds) {
        if (k.kind == shape.kind) {
            name = k.name;
        }
    }
    // An unlisted kind is written as its number, which ReadShape takes back through Int.
    j["kind"] = name ? Json(name) : Json(shape.kind);
    const auto fields = ShapeFields(shape.kind);
    // named marks the indices some field already wrote, so the pass over unused values skips them.
    bool named[10] = {};
    for (const ShapeField& f : fields) {
        j[f.name] = Pair(shape.values[size_t(f.first)], shape.values[size_t(f.second)]);
        named[f.first] = named[f.second] = true;
    }
    // Kinds without fields write all ten values in order, zeros included.
    if (fields.empty()) {
        Json values = Json::array();
        for (float v : shape.values) {
            values.push_back(FloatJson(v));
        }
        j["values"] = values;
        return j;
    }
    Json unused = Json::object();
    for (int i = 0; i < 10; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &shape.values[size_t(i)], sizeof bits);
        // Bits are compared rather than floats, so -0.0 and NaN in an unnamed slot are kept.
        // Example: a ring covers indices 0, 1, 8 and 9, so a value of 1.5 at index 2 is written as
        // "unused": {"s3": 1.5}.
        if (!named[i] && bits != 0) {
            unused["s" + std::to_string(i + 1)] = FloatJson(shape.values[size_t(i)]);
        }
    }
    if (!unused.empty()) {
        j["unused"] = unused;
    }
    return j;
}

// kind is the only required key. A name from kShapeKinds or any 32-bit integer is accepted; a
// number that is not listed reads as a field-less kind.
ShapeData ReadShape(const Reader& r, const Json& j, const std::string& field) {
    if (!j.is_object()) {
        r.Fail(field, "must be an object");
    }
    ShapeData shape;
    if (!j.contains("kind")) {
        r.Fail(field + ".kind", "missing");
    }
    const Json& kind = j["kind"];
    if (kind.is_string()) {
        bool found = false;
        for (const auto& k : kShapeKinds) {
            if (kind.get<std::string>() == k.name) {
                shape.kind = k.kind;
                found = true;
            }
        }
        if (!found) {
            r.Fail(field + ".kind",
                   "unknown kind (point, segment, box, parallelogram, ring, loaded or a number)");
        }
    } else {
        shape.kind = r.Int(kind, field + ".kind");
    }
    const auto fields = ShapeFields(shape.kind);
    if (fields.empty()) {
        r.CheckObject(j, field, {"kind", "values"});
        if (j.contains("values")) {
            const Json& values = j["values"];
            if (!values.is_array() || values.size() != 10) {
                r.Fail(field + ".values", "must be ten numbers s1..s10");
            }
            for (size_t i = 0; i < 10; ++i) {
                shape.values[i] = r.Float(values[i], field + ".values[" + std::to_string(i) + "]");
            }
        }
        return shape;
    }
    // This check is done here rather than with CheckObject, because the allowed keys depend on the
    // kind.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = it.key() == "kind" || it.key() == "unused";
        for (const ShapeField& f : fields) {
            known = known || it.key() == f.name;
        }
        if (!known) {
            r.Fail(field + "." + it.key(), "unknown field for this kind of shape");
        }
    }
    // Named points left out of the source stay at ShapeData's defaults.
    for (const ShapeField& f : fields) {
        if (j.contains(f.name)) {
            r.Pair(j[f.name], field + "." + f.name, shape.values[size_t(f.first)],
                   shape.values[size_t(f.second)]);
        }
    }
    if (j.contains("unused")) {
        const Json& unused = j["unused"];
        if (!unused.is_object()) {
            r.Fail(field + ".unused", "must be an object of s1..s10 values");
        }
        for (auto it = unused.begin(); it != unused.end(); ++it) {
            const std::string& key = it.key();
            int index = 0;
            // "s10" gives index 10 and matches "s10". "s01" gives 1, but "s1" differs from "s01",
            // so it is rejected. "s" and "sx" give 0 and fail too.
            if (key.size() >= 2 && key[0] == 's') {
                index = std::atoi(key.c_str() + 1);
            }
            if (index < 1 || index > 10 || key != "s" + std::to_string(index)) {
                r.Fail(field + ".unused." + key, "must be named s1..s10");
            }
            // Unused values are applied after the named fields, so an entry for an index a field
            // also covers overrides that field's value.
            shape.values[size_t(index - 1)] = r.Float(it.value(), field + ".unused." + key);
        }
    }
    return shape;
}

// The key is the decimal offset the caller passes. All-zero blocks are left out, and ReadEmitter
// leaves an absent block at its default.
template <size_t N> void PutOpaque(Json& opaque, int offset, const std::array<uint8_t, N>& bytes) {
    if (!AllZero(bytes.data(), N)) {
        opaque[std::to_string(offset)] = Hex(bytes.data(), N);
    }
}

Json EmitterJson(const EmitterDefinition& d) {
    Json j;
    // The texture path as text when it is plain text followed by NULs;
    // otherwise all 128 bytes.
    const std::string_view path = d.TexturePath();
    const auto* bytes = reinterpret_cast<const uint8_t*>(d.texturePath.data());
    // True when the path fills the whole field or every byte after it is zero.
    const bool tailZero = path.size() == d.texturePath.size() ||
                          AllZero(bytes + path.size(), d.texturePath.size() - path.size());
    const std::string utf8 = Cp1251ToUtf8(path);
    // The UTF-8 text is kept only if converting it back to code page 1251 gives the same bytes;
    // otherwise the raw bytes are written.
    if (tailZero && Utf8ToCp1251(utf8) == path) {
        j["texture"] = utf8;
    } else {
        j["textureBytes"] = Hex(bytes, d.texturePath.size());
    }
    Json flags = Json::array();
    // other keeps the set bits that no name covers, and they go to "otherFlagBits".
    uint32_t other = d.flags;
    for (const FlagName& f : kFlagNames) {
        if (d.flags & f.bit) {
            flags.push_back(f.name);
            other &= ~f.bit;
        }
    }
    j["flags"] = flags;
    if (other) {
        j["otherFlagBits"] = other;
    }
    j["particle"] = Json{{"life", FloatJson(d.particleLife)},
                         {"velocityFactor", FloatJson(d.velocityFactor)},
                         {"acceleration", Pair(d.accelerationX, d.accelerationY)},
                         {"middle", FloatJson(d.middlePosition)},
                         {"repeats", d.repeats},
                         {"keyframes", Json{{"start", KeyframeJson(d.start)},
                                            {"middle", KeyframeJson(d.middle)},
                                            {"end", KeyframeJson(d.end)}}}};
    // extra is written only when some value compares unequal to zero.
    if (d.particleExtra != std::array<float, 3>{}) {
        j["particle"]["extra"] =
            Json::array({FloatJson(d.particleExtra[0]), FloatJson(d.particleExtra[1]),
                         FloatJson(d.particleExtra[2])});
    }
    j["emitter"] = Json{{"life", FloatJson(d.emitterLife)},
                        {"delay", FloatJson(d.startDelay)},
                        {"rate", d.emissionRate}};
    j["spawn"] = ShapeJson(d.spawnShape);
    j["velocity"] = ShapeJson(d.velocityShape);
    Json opaque = Json::object();
    // These offsets are the keys ReadEmitter accepts. The byte counts it passes to Bytes there
    // must equal each reserved array's size.
    PutOpaque(opaque, 0, d.reserved0);
    PutOpaque(opaque, 144, d.reserved144);
    PutOpaque(opaque, 160, d.reserved160);
    PutOpaque(opaque, 264, d.reserved264);
    if (!opaque.empty()) {
        j["opaque"] = opaque;
    }
    return j;
}

EmitterDefinition ReadEmitter(const Reader& r, const Json& j, const std::string& field) {
    // Every key is optional, and absent parts keep EmitterDefinition's defaults.
    r.CheckObject(j, field,
                  {"texture", "textureBytes", "flags", "otherFlagBits", "particle", "emitter",
                   "spawn", "velocity", "opaque"});
    EmitterDefinition d;
    // Both keys fill the same texture bytes, so giving both is rejected rather than letting one
    // win.
    if (j.contains("texture") && j.contains("textureBytes")) {
        r.Fail(field + ".texture", "give either texture or textureBytes");
    }
    if (j.contains("texture")) {
        const Json& t = j["texture"];
        if (!t.is_string()) {
            r.Fail(field + ".texture", "must be text");
        }
        std::string path;
        size_t bad = 0;
        // bad receives the byte offset of the first character that has no code page 1251 form.
        if (!Utf8ToCp1251Checked(t.get<std::string>(), path, &bad)) {
            r.Fail(field + ".texture",
                   "character at byte " + std::to_string(bad) + " is not in code page 1251");
        }
        // A NUL inside the text is refused, and so is a path that SetTexturePath will not store.
        if (path.find('\0') != std::string::npos || !d.SetTexturePath(path)) {
            r.Fail(field + ".texture", "longer than 128 bytes or holds a NUL");
        }
    }
    if (j.contains("textureBytes")) {
        r.Bytes<EmitterDefinition::kTextureBytes>(j["textureBytes"], field + ".textureBytes",
                                                  reinterpret_cast<uint8_t*>(d.texturePath.data()));
    }
    if (j.contains("flags")) {
        const Json& flags = j["flags"];
        if (!flags.is_array()) {
            r.Fail(field + ".flags", "must be a list of flag names");
        }
        for (size_t i = 0; i < flags.size(); ++i) {
            const std::string f = field + ".flags[" + std::to_string(i) + "]";
            bool found = false;
            for (const FlagName& name : kFlagNames) {
                // A non-string entry matches no name and fails as an unknown flag.
                if (flags[i].is_string() && flags[i].get<std::string>() == name.name) {
                    d.flags |= name.bit;
                    found = true;
                }
            }
            if (!found) {
                r.Fail(f, "unknown flag (inUse, rotate, scale, additive, tint, velocityInward, "
                          "velocityOutward)");
            }
        }
    }
    if (j.contains("otherFlagBits")) {
        const Json& bits = j["otherFlagBits"];
        // Checked as unsigned and within 32 bits before get<uint32_t>, so a negative or wider
        // value is refused rather than truncated.
        if (!bits.is_number_unsigned() || bits.get<uint64_t>() > 0xFFFFFFFFu) {
            r.Fail(field + ".otherFlagBits", "must be an unsigned 32-bit number");
        }
        // ORed after the named flags, so bits that overlap a named flag do no harm.
        d.flags |= bits.get<uint32_t>();
    }
    if (j.contains("particle")) {
        const Json& p = j["particle"];
        const std::string f = field + ".particle";
        r.CheckObject(
            p, f,
            {"life", "velocityFactor", "acceleration", "middle", "repeats", "keyframes", "extra"});
        if (p.contains("life")) {
            d.particleLife = r.Float(p["life"], f + ".life");
        }
        if (p.contains("velocityFactor")) {
            d.velocityFactor = r.Float(p["velocityFactor"], f + ".velocityFactor");
        }
        if (p.contains("acceleration")) {
            r.Pair(p["acceleration"], f + ".acceleration", d.accelerationX, d.accelerationY);
        }
        if (p.contains("middle")) {
            d.middlePosition = r.Float(p["middle"], f + ".middle");
        }
        if (p.contains("repeats")) {
            d.repeats = r.Int(p["repeats"], f + ".repeats");
        }
        if (p.contains("keyframes")) {
            const Json& k = p["keyframes"];
            r.CheckObject(k, f + ".keyframes", {"start", "middle", "end"});
            if (k.contains("start")) {
                d.start = ReadKeyframe(r, k["start"], f + ".keyframes.start");
            }
            if (k.contains("middle")) {
                d.middle = ReadKeyframe(r, k["middle"], f + ".keyframes.middle");
            }
            if (k.contains("end")) {
                d.end = ReadKeyframe(r, k["end"], f + ".keyframes.end");
            }
        }
        if (p.contains("extra")) {
            const Json& e = p["extra"];
            if (!e.is_array() || e.size() != 3) {
                r.Fail(f + ".extra", "must be three numbers");
            }
            for (size_t i = 0; i < 3; ++i) {
                d.particleExtra[i] = r.Float(e[i], f + ".extra[" + std::to_string(i) + "]");
            }
        }
    }
    if (j.contains("emitter")) {
        const Json& e = j["emitter"];
        const std::string f = field + ".emitter";
        r.CheckObject(e, f, {"life", "delay", "rate"});
        if (e.contains("life")) {
            d.emitterLife = r.Float(e["life"], f + ".life");
        }
        if (e.contains("delay")) {
            d.startDelay = r.Float(e["delay"], f + ".delay");
        }
        if (e.contains("rate")) {
            d.emissionRate = r.Int(e["rate"], f + ".rate");
        }
    }
    if (j.contains("spawn")) {
        d.spawnShape = ReadShape(r, j["spawn"], field + ".spawn");
    }
    if (j.contains("velocity")) {
        d.velocityShape = ReadShape(r, j["velocity"], field + ".velocity");
    }
    if (j.contains("opaque")) {
        const Json& o = j["opaque"];
        const std::string f = field + ".opaque";
        r.CheckObject(o, f, {"0", "144", "160", "264"});
        if (o.contains("0")) {
            r.Bytes<36>(o["0"], f + ".0", d.reserved0.data());
        }
        if (o.contains("144")) {
            r.Bytes<4>(o["144"], f + ".144", d.reserved144.data());
        }
        if (o.contains("160")) {
            r.Bytes<12>(o["160"], f + ".160", d.reserved160.data());
        }
        if (o.contains("264")) {
            r.Bytes<8>(o["264"], f + ".264", d.reserved264.data());
        }
    }
    return d;
}

} // namespace

SourceError::SourceError(const std::string& file, const std::string& field,
                         const std::string& message)
    : std::runtime_error(file + ": " + (field.empty() ? "" : field + ": ") + message), file(file),
      field(field) {}

EffectFile Compile(const Json& source, const std::string& file) {
    const Reader r(file);
    r.CheckObject(source, "", {"header", "emitters", "trailing"});
    EffectFile effect;
    if (source.contains("header")) {
        const Json& h = source["header"];
        // Both words must be non-negative integers up to 0xFFFFFFFF. A missing header keeps
        // EffectFile's defaults.
        if (!h.is_array() || h.size() != 2 || !h[0].is_number_unsigned() ||
            !h[1].is_number_unsigned() || h[0].get<uint64_t>() > 0xFFFFFFFFu ||
            h[1].get<uint64_t>() > 0xFFFFFFFFu) {
            r.Fail("header", "must be two unsigned 32-bit words");
        }
        effect.header0 = h[0].get<uint32_t>();
        effect.header1 = h[1].get<uint32_t>();
    }
    // emitters is the only required top-level key, and an empty list is allowed.
    if (!source.contains("emitters") || !source["emitters"].is_array()) {
        r.Fail("emitters", "missing or not a list");
    }
    const Json& emitters = source["emitters"];
    // The count is checked before any emitter is read, so an oversize list fails without looking
    // inside it.
    if (emitters.size() > size_t(EffectFile::kMaxDefinitions)) {
        r.Fail("emitters",
               "more than " + std::to_string(EffectFile::kMaxDefinitions) + " emitters");
    }
    // Emitters keep their source order, and each error path carries the emitter's index.
    for (size_t i = 0; i < emitters.size(); ++i) {
        effect.definitions.push_back(
            ReadEmitter(r, emitters[i], "emitters[" + std::to_string(i) + "]"));
    }
    if (source.contains("trailing")) {
        effect.trailing = r.HexVector(source["trailing"], "trailing");
    }
    return effect;
}

Json Decompile(const EffectFile& effect) {
    Json j;
    // header and emitters are always written, and trailing only when it holds bytes, matching what
    // Compile requires and what it treats as optional.
    j["header"] = Json::array({effect.header0, effect.header1});
    Json emitters = Json::array();
    for (const EmitterDefinition& d : effect.definitions) {
        emitters.push_back(EmitterJson(d));
    }
    j["emitters"] = emitters;
    if (!effect.trailing.empty()) {
        j["trailing"] = Hex(effect.trailing.data(), effect.trailing.size());
    }
    return j;
}

} // namespace Tovo::EffectCompiler
