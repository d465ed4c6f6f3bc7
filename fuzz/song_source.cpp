// Fuzzes the song notation of the content tools (content/music.json): the
// composer reads parts, sections of chords and melody lines and the form,
// and the MIDI writer lays out what it made. The composer is a tool, so its
// source is compiled in here.
#include "../tools/contentc/Score.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Tovo::Content;
    const Json song = Json::parse(data, data + size, nullptr, false);
    if (song.is_discarded()) {
        return 0;
    }
    try {
        const Score score = ComposeScore(song);
        (void)EncodeMidiFile(score);
    } catch (const std::exception&) {
        // A clear error is the expected answer to a mistaken source.
    }
    return 0;
}
