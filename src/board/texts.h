#pragma once

#include <QString>

namespace talvex {

// The board's font sizes in points.
inline constexpr int DigitFontSize = 72;
inline constexpr int PromptFontSize = 20;
inline constexpr int ResultFontSize = 16;
inline constexpr int FooterFontSize = 12;
inline constexpr int ArrowHintFontSize = 10;

QString StartPrompt();
QString ArrowKeyHint();
QString PositionKeyHint();
QString NumberKeyHint();
QString ResultLine(int passed);
QString CreditLine();
QString WebAddress();

}  // namespace talvex
