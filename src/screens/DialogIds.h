#pragma once

namespace Tovo {

// Registry ids of the game's dialogs: the application keeps one dialog per id,
// so a dialog shown again under its id replaces the one shown before.
namespace DialogId {
inline constexpr int Exit = 100;
inline constexpr int Player = 101;
inline constexpr int Options = 103;
inline constexpr int Name = 104;
inline constexpr int Delete = 105;
inline constexpr int Duplicate = 106;
inline constexpr int Goal = 107;
inline constexpr int GameMenu = 108;
inline constexpr int Credits = 109;
inline constexpr int Tutorial = 111;
} // namespace DialogId

} // namespace Tovo
