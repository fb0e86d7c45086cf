#pragma once

#include <QString>
#include <Qt>
#include <cstdint>
#include <optional>
#include <vector>

namespace talvex {

// The virtual-key code of a Qt key, as the window's key-down handler expects
// it: 38 for Up, 40 for Down, 'A' to 'Z' for letters, and so on. Keys without
// a code give nullopt and reach no handler.
std::optional<uint16_t> VirtualKeyOf(int qtKey);

// What a key press types, as a text field of the desktop takes it: the
// event's text, less what editing keys and shortcuts report without typing
// anything. Enter, Backspace, Esc and Ctrl+letter type their control
// characters.
QString TypedText(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);

// The single-byte characters (Windows-1252) of typed text, one per character;
// a character the code page lacks becomes '?'.
std::vector<char> CharactersOf(const QString& text);

}  // namespace talvex
