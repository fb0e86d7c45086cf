#include "board/board.h"

#include "board/geometry.h"
#include "board/texts.h"

namespace talvex {

namespace {

int FooterTop(const Canvas& board) {
  return board.Height() - FooterHeight;
}

void DrawCentredPrompt(Canvas& board) {
  board.SetFontSize(PromptFontSize);
  const QString prompt = StartPrompt();
  board.TextOut(Centred(board.Width(), board.TextWidth(prompt)),
                Centred(GridSize, board.TextHeight(prompt)), prompt);
}

void DrawTopLine(Canvas& board, const QString& text) {
  board.TextOut(Centred(board.Width(), board.TextWidth(text)), 0, text);
}

}  // namespace

void DrawStartScreen(Canvas& board) {
  board.SetFontColor(clBlack);
  board.SetFontSize(PromptFontSize);
  board.SetBrushColor(clWhite);
  board.FillRect(board.ClipRect());
  DrawCentredPrompt(board);
  board.SetFontSize(ArrowHintFontSize);
  DrawTopLine(board, ArrowKeyHint());
  board.SetFontSize(FooterFontSize);
  DrawFooterCredits(board);
}

void DrawFooterCredits(Canvas& board) {
  board.TextOut(0, FooterTop(board), CreditLine());
  const QString address = WebAddress();
  board.TextOut(GridSize - board.TextWidth(address), FooterTop(board), address);
}

void DrawPlayBoard(Canvas& board) {
  board.SetBrushColor(clWhite);
  board.FillRect(board.ClipRect());
  for (int i = 1; i <= 2; ++i) {
    const int p = CellPitch * i - 1;
    board.MoveTo(0, p);
    board.LineTo(board.Width(), p);
    board.MoveTo(p, 0);
    board.LineTo(p, FooterTop(board));
  }
  board.SetFontSize(FooterFontSize);
  board.SetFontColor(clBlack);
  board.TextOut(0, FooterTop(board), PositionKeyHint());
  const QString numberHint = NumberKeyHint();
  board.TextOut(board.Width() - board.TextWidth(numberHint), FooterTop(board), numberHint);
}

void DrawDigit(Canvas& board, const TStimulus& stimulus) {
  const QString digit = QString::number(stimulus.Digit);
  board.TextOut(Centred(CellSize, board.TextWidth(digit)) + CellPitch * stimulus.Col,
                Centred(CellSize, board.TextHeight(digit)) + CellPitch * stimulus.Row, digit);
}

void ClearCell(Canvas& board, const TStimulus& stimulus) {
  board.FillRect(CellRect(stimulus.Col, stimulus.Row));
}

void DrawResultScreen(Canvas& board, int passed) {
  board.SetFontColor(clBlack);
  board.SetBrushColor(clWhite);
  board.FillRect(board.ClipRect());
  board.SetFontSize(ResultFontSize);
  DrawTopLine(board, ResultLine(passed));
  DrawCentredPrompt(board);
  board.SetFontSize(FooterFontSize);
  DrawFooterCredits(board);
}

}  // namespace talvex
