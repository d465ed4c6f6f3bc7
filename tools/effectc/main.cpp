// effectc: compiles a readable JSON effect source into an ".eff" particle
// effect file, and turns any effect file back into its source.
#include "EffectSources.h"
#include "platform/FileIO.h"

#include <cstdio>

using namespace Tovo;
using namespace Tovo::EffectCompiler;

namespace {

const char* kHelp =
    "Usage:\n"
    "  effectc compile <source.json> <effect.eff>\n"
    "  effectc decompile <effect.eff> <source.json>\n"
    "  effectc --help\n"
    "\n"
    "compile    writes the effect file of a JSON source; errors name the file and the\n"
    "           field. Fields left out take the values of a blank emitter (particle\n"
    "           life 5, velocity factor 1, keyframes scale 1 and colour 255, the rest 0).\n"
    "decompile  writes the source of an effect file; compiling it gives the same bytes.\n"
    "\n"
    "Source:\n"
    "  {\"header\": [w0, w1],                 two words kept as they are\n"
    "   \"emitters\": [{\n"
    "     \"texture\": \"data\\\\effect\\\\spark.png\",  the key is the file name without\n"
    "                                        its extension (\"spark\"), looked up in\n"
    "                                        the scene archive's image table\n"
    "     \"flags\": [\"inUse\", \"rotate\", \"scale\", \"additive\", \"tint\",\n"
    "               \"velocityInward\", \"velocityOutward\"],\n"
    "     \"particle\": {\"life\": 1.5, \"velocityFactor\": 0.98,\n"
    "                  \"acceleration\": [0, 0.02], \"middle\": 0.3, \"repeats\": 0,\n"
    "                  \"keyframes\": {\"start\": {\"scale\": 1, \"angle\": 0,\n"
    "                                          \"color\": [255, 255, 255, 255]},\n"
    "                                \"middle\": {...}, \"end\": {...}}},\n"
    "     \"emitter\": {\"life\": 0.5, \"delay\": 0, \"rate\": 200},\n"
    "     \"spawn\": shape, \"velocity\": shape}]}\n"
    "  Lives, delays and the middle keyframe are in seconds and fractions of life;\n"
    "  velocities and accelerations in pixels per update (100 updates a second);\n"
    "  the rate in particles per second; angles in radians.\n"
    "  Shapes: {\"kind\": \"point\", \"at\": [x, y]}\n"
    "          {\"kind\": \"segment\", \"from\": [x, y], \"to\": [x, y]}\n"
    "          {\"kind\": \"box\", \"corner1\": [x, y], \"corner2\": [x, y]}\n"
    "          {\"kind\": \"parallelogram\", \"origin\": [x, y], \"axisA\": [x, y],\n"
    "           \"axisB\": [x, y]}\n"
    "          {\"kind\": \"ring\", \"centre\": [x, y], \"radii\": [a, b]}\n"
    "          {\"kind\": \"loaded\" or a number, \"values\": [s1, ..., s10]}\n"
    "  A spawn shape's first point is replaced by the point the effect is spawned\n"
    "  at; a box's second corner stays where it is, so spawn shapes are usually\n"
    "  points, segments, parallelograms or rings.\n"
    "  Bytes the game does not read appear as \"opaque\" hex by offset, values a\n"
    "  kind does not use as \"unused\": {\"s5\": v}, other flag bits as\n"
    "  \"otherFlagBits\", bytes after the last emitter as \"trailing\" hex; a float\n"
    "  that is not a finite number is written as its bits, \"0x7FC00000\".\n";

} // namespace

// Effect files and their sources are small; anything larger is not one.
constexpr size_t kMaxInput = 64u << 20;

// Exit codes: 0 on success, 1 when the input cannot be read or parsed, a source is rejected or the
// output cannot be written, and 2 for a usage error.
int main(int argc, char** argv) {
    // With no arguments the command is empty, which falls into the usage branch below.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // Exactly three arguments are expected after the program name: the command, the input and the
    // output; any other count prints the usage.
    if ((command != "compile" && command != "decompile") || argc != 4) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    std::vector<uint8_t> input;
    // Both commands read argv[2] whole, capped at kMaxInput; any result other than Ok is reported
    // the same way, whatever its cause.
    if (ReadWholeFile(argv[2], kMaxInput, input) != ReadFileResult::Ok) {
        std::fprintf(stderr, "effectc: %s: cannot be read\n", argv[2]);
        return 1;
    }
    // Only these two exception types become exit code 1 with a message; anything else thrown
    // leaves main uncaught.
    try {
        if (command == "compile") {
            const Json source = Json::parse(input.begin(), input.end());
            // argv[2] is passed so that source errors can name the file they came from.
            const auto bytes = SerializeEffectFile(Compile(source, argv[2]));
            // Nothing is written until the whole source has compiled, so a source error leaves the
            // output file untouched.
            if (!WriteFileAtomically(argv[3], bytes)) {
                std::fprintf(stderr, "effectc: %s: cannot be written\n", argv[3]);
                return 1;
            }
        } else {
            EffectFile effect;
            std::string error;
            // The binary parser reports failure through a message rather than by throwing, so this
            // branch prints it itself.
            if (!ParseEffectFile(input, effect, error)) {
                std::fprintf(stderr, "effectc: %s: %s\n", argv[2], error.c_str());
                return 1;
            }
            const std::string text = Decompile(effect).dump(2) + "\n";
            if (!WriteFileAtomically(
                    argv[3],
                    std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))) {
                std::fprintf(stderr, "effectc: %s: cannot be written\n", argv[3]);
                return 1;
            }
        }
    } catch (const Json::parse_error& e) {
        // The parser's message carries the position of the error; the file name is added in front.
        std::fprintf(stderr, "effectc: %s: %s\n", argv[2], e.what());
        return 1;
    } catch (const SourceError& e) {
        std::fprintf(stderr, "effectc: %s\n", e.what());
        return 1;
    }
    return 0;
}
