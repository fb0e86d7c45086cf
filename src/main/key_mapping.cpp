#include "main/key_mapping.h"

#include <Qt>
#include <algorithm>
#include <array>
#include <utility>

namespace talvex {

namespace {

// Windows-1252 has printable characters where Latin-1 has C1 controls.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ToCp1252(char16_t unicode) {
  if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF)) return static_cast<char>(unicode);
  for (size_t i = 0; i < Cp1252High.size(); ++i) {
    if (Cp1252High[i] != 0 && Cp1252High[i] == unicode) return static_cast<char>(0x80 + i);
  }
  return '?';
}

constexpr std::pair<int, uint16_t> NamedKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D},    {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},   {Qt::Key_Alt, 0x12},      {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},  {Qt::Key_Escape, 0x1B},   {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},     {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},     {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},    {Qt::Key_Delete, 0x2E},   {Qt::Key_Meta, 0x5B},
    {Qt::Key_Menu, 0x5D},      {Qt::Key_NumLock, 0x90},  {Qt::Key_ScrollLock, 0x91},
};

}  // namespace

std::optional<uint16_t> VirtualKeyOf(int qtKey) {
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
    return static_cast<uint16_t>(qtKey);  // Qt's codes for these are their ASCII capitals
  }
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
    return static_cast<uint16_t>(0x70 + (qtKey - Qt::Key_F1));
  }
  for (const auto& [key, code] : NamedKeys) {
    if (key == qtKey) return code;
  }
  return std::nullopt;
}

std::vector<char> CharactersOf(const QString& text) {
  std::vector<char> characters(static_cast<size_t>(text.size()));
  std::transform(text.begin(), text.end(), characters.begin(),
                 [](QChar c) { return ToCp1252(c.unicode()); });
  return characters;
}

}  // namespace talvex
