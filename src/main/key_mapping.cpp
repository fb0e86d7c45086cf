#include "main/key_mapping.h"

#include <QList>
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "game/backshift_keys.h"

namespace talvex {

namespace {

constexpr std::pair<int, uint16_t> NamedKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D},    {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},   {Qt::Key_Alt, 0x12},      {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},  {Qt::Key_Escape, 0x1B},   {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},     {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, 0x27},     {Qt::Key_Down, VK_DOWN},  {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},    {Qt::Key_Delete, 0x2E},   {Qt::Key_Meta, 0x5B},
    {Qt::Key_Menu, 0x5D},      {Qt::Key_NumLock, 0x90},  {Qt::Key_ScrollLock, 0x91},
};

// The code page's bytes 0x80 to 0x9F, where it differs from Latin-1; the five
// bytes it leaves unassigned are 0.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of one character, '?' where the code page lacks it.
// Qt reaches this code page only through ICU, whose encoder has to be made
// anew for each character to tell one the code page lacks; a table of 32
// entries does the same.
uint8_t Windows1252Byte(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    return static_cast<uint8_t>(codePoint);
  }
  for (size_t i = 0; i < std::size(Windows1252High); ++i) {
    if (Windows1252High[i] != 0 && Windows1252High[i] == codePoint) {
      return static_cast<uint8_t>(0x80 + i);
    }
  }
  return '?';
}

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

QString TypedText(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
  // Delete edits, it types nothing; X11 still reports it as "\x7f".
  if (qtKey == Qt::Key_Delete) return {};
  const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
  const bool alt = modifiers.testFlag(Qt::AltModifier);
  // Alt+key is a shortcut for the menus and the desktop; a text field types
  // nothing for it. Ctrl+Alt is how some layouts type their third level.
  if (alt && !ctrl) return {};
  // With Ctrl a key types only a control character (Ctrl+A is 0x01); Ctrl+1
  // and the like type nothing.
  if (ctrl && !alt && !text.isEmpty() && text.front().unicode() >= 0x20) return {};
  return text;
}

std::vector<char> CharactersOf(const QString& text) {
  const QList<uint> codePoints = text.toUcs4();
  std::vector<char> characters(static_cast<size_t>(codePoints.size()));
  std::ranges::transform(codePoints, characters.begin(), [](uint codePoint) {
    return static_cast<char>(Windows1252Byte(codePoint));
  });
  return characters;
}

}  // namespace talvex
