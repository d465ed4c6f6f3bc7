// "profile.dat": any bytes either are refused or give a list whose current
// player is one of its records, and what the list writes reads back the same.
#include "gameplay/PlayerList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tovo::PlayerList list;
    if (!list.ParsePlayers(std::span<const uint8_t>(data, size)))
        return 0;
    if (list.Count() > size / Tovo::PlayerRecord::kSize)
        std::abort();
    if (list.Count() > 0 && list.CurrentPlayer() == nullptr)
        std::abort();
    for (const Tovo::PlayerRecord& r : list.Records()) {
        if (r.Name().size() > Tovo::PlayerRecord::kMaxNameLength || r.article < 0 ||
            r.episode < 0 || !(r.musicVolume >= 0.0f && r.musicVolume <= 1.0f))
            std::abort();
    }
    const std::vector<uint8_t> written = list.Serialise();
    Tovo::PlayerList again;
    if (!again.ParsePlayers(written) || again.Serialise() != written)
        std::abort();
    if (again.CurrentIndex() != list.CurrentIndex())
        std::abort();

    // Editing the list keeps the current player valid.
    if (list.Count() > 0) {
        const std::string name(list.Records().back().Name());
        list.DeletePlayer(name);
        if (list.Count() > 0 && list.CurrentPlayer() == nullptr)
            std::abort();
        // (The name may still be taken when the file held it twice.)
        if (list.AddPlayer(name, true, true) &&
            (list.CurrentPlayer() == nullptr || list.CurrentPlayer()->Name() != name))
            std::abort();
    }
    return 0;
}
