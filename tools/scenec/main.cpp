// scenec: compiles readable scene sources into a scene archive and its text
// table, and turns any archive back into sources.
#include "SceneSources.h"
#include "SourceChecks.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

using namespace Tovo::SceneCompiler;

namespace {

// The limits named here repeat the ones CheckSources enforces; --help prints this to stdout, a
// wrong command line prints it to stderr.
const char* kHelp =
    "Usage:\n"
    "  scenec compile [--strict] <source-folder> <data.dtm> <data.dtt>\n"
    "  scenec decompile <data.dtm> <data.dtt> <source-folder>\n"
    "  scenec --help\n"
    "\n"
    "compile    reads archive.json, images.json, texts.json and the scene files that\n"
    "           archive.json names, and writes the scene archive and its text table.\n"
    "           Keys and values over 127 bytes and texts over 1023 bytes are errors;\n"
    "           unknown property keys, image, text and font references that do not\n"
    "           resolve and duplicate names are warnings (errors with --strict).\n"
    "decompile  writes those sources for an archive and its text table; compiling\n"
    "           them again gives the same bytes. An entry that cannot be read as\n"
    "           objects is kept as {\"raw\": hex} in archive.json, with a warning.\n"
    "\n"
    "Sources are UTF-8 JSON; names, keys and texts are stored in code page 1251, and a\n"
    "character that code page cannot hold is reported with its file and place.\n"
    "\n"
    "archive.json  {\"header\": [w0, w1, w2],\n"
    "               \"entries\": [{\"name\": \"mnMainMenu\", \"file\": "
    "\"scenes/mnMainMenu.json\"}, ...]}\n"
    "scene file    {\"name\": \"root\", \"type\": 1, \"quad\": [x0,y0,x1,y1,x2,y2,x3,y3]\n"
    "               (or \"rect\": [x, y, w, h]), \"properties\": [[\"_keyImg\", \"bg\"], ...],\n"
    "               \"children\": [...]}; type is a number or one of main, group, sprite,\n"
    "               button, text, progress, findable, editbox, water, listbox, check,\n"
    "               slidebar, cloud, leaf; values may be numbers, and colours (\"_col...\"\n"
    "               keys) \"#RRGGBB\"; \"_colObj\": \"#RRGGBBAA\" also sets \"_iAlph\"\n"
    "images.json   {\"records\": [{\"key\": \"bg\", \"path\": \"data\\\\img\\\\bg.jpg\",\n"
    "               \"preload\": \"1\", \"column\": \"1\", \"row\": \"1\"}, ...]}\n"
    "texts.json    {\"header\": [w0, w1], \"texts\": {\"key\": \"text\", ...}}, or\n"
    "               \"texts\": [[\"key\", \"text\"], ...] when keys repeat or are not\n"
    "               plain text (decompile writes that form then); properties and image\n"
    "               records take either form too\n"
    "Bytes that are not valid text are written as {\"hex\": \"...\"}.\n";

// Reads the whole file as bytes; a missing or unopenable file returns false before anything is
// assigned.
bool ReadFile(const char* path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end sets eofbit and failbit, which are expected here; only badbit, a real read
    // error, counts as failure.
    return !in.bad();
}

// Truncates any existing file; if it cannot be opened, the write does nothing and the stream state
// reports the failure.
bool WriteFile(const char* path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    // With no arguments the command is empty, matches nothing below, and falls through to the
    // usage text with exit code 2.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    try {
        // --strict is recognised only as the word right after compile: "scenec compile --strict
        // src a.dtm a.dtt" gives argc 6.
        const bool strict = command == "compile" && argc == 6 && std::string(argv[2]) == "--strict";
        if (command == "compile" && (argc == 5 || strict)) {
            // Skips the program name, the command and --strict when present, so files[0..2] are
            // the source folder, the archive path and the text-table path.
            char** files = argv + (strict ? 3 : 2);
            const Sources sources = ReadSources(files[0]);
            const Binary binary = Compile(sources);
            bool failed = false;
            for (const Finding& finding : CheckSources(sources, binary)) {
                std::fprintf(stderr, "scenec: %s\n", finding.Text().c_str());
                // Every finding is printed before exiting, even after the first error; with
                // --strict any warning also fails the run.
                failed = failed || finding.IsError() || strict;
            }
            // Nothing is written on failure, so existing output files are left as they were.
            if (failed) {
                return 1;
            }
            // The archive is written before the text table; the second write is attempted only if
            // the first succeeds.
            if (!WriteFile(files[1], binary.archive) || !WriteFile(files[2], binary.texts)) {
                std::fprintf(stderr, "scenec: cannot write the output files\n");
                return 1;
            }
            return 0;
        }
        if (command == "decompile" && argc == 5) {
            std::vector<uint8_t> archive, texts;
            if (!ReadFile(argv[2], archive)) {
                std::fprintf(stderr, "scenec: cannot read %s\n", argv[2]);
                return 1;
            }
            if (!ReadFile(argv[3], texts)) {
                std::fprintf(stderr, "scenec: cannot read %s\n", argv[3]);
                return 1;
            }
            // Throws for an unreadable archive, caught below with exit code 1 before any source is
            // written.
            const Sources sources = Decompile(archive, texts);
            for (const std::string& warning : sources.warnings) {
                std::fprintf(stderr, "scenec: warning: %s\n", warning.c_str());
            }
            WriteSources(sources, argv[4]);
            return 0;
        }
    } catch (const std::exception& e) {
        // Source errors, file errors and parse errors all end here, with exit code 1, the same as
        // a failed check.
        std::fprintf(stderr, "scenec: %s\n", e.what());
        return 1;
    }
    std::fputs(kHelp, stderr);
    // Exit code 2 marks a wrong command line, apart from the 1 used for failed work.
    return 2;
}
