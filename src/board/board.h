#pragma once

#include "board/stimulus.h"
#include "platform/canvas.h"

namespace talvex {

// The board's screens. Each step draws straight onto the canvas and relies on
// the font, brush and pen that the previous steps left there.
void DrawStartScreen(Canvas& board);
void DrawPlayBoard(Canvas& board);
// Draws the digit centred in its cell with the current font (Tahoma 72 during a game).
void DrawDigit(Canvas& board, const TStimulus& stimulus);
void ClearCell(Canvas& board, const TStimulus& stimulus);
void DrawResultScreen(Canvas& board, int passed);
// Expects the caller to have set FooterFontSize.
void DrawFooterCredits(Canvas& board);

}  // namespace talvex
