#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace talvex {

// The virtual-key code of a Qt key, as the window's key-down handler expects
// it: 38 for Up, 40 for Down, 'A' to 'Z' for letters, and so on. Keys without
// a code give nullopt and reach no handler.
std::optional<uint16_t> VirtualKeyOf(int qtKey);

// The single-byte characters (Windows-1252) of what a key press typed; a
// character the code page lacks becomes '?'.
std::vector<char> CharactersOf(const QString& text);

}  // namespace talvex
