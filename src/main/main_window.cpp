#include "main/main_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QStyle>

#include "board/board.h"
#include "board/geometry.h"
#include "game/backshift_keys.h"
#include "main/key_mapping.h"
#include "main/title.h"

namespace talvex {

TForm1::TForm1(System& sys, Rng& rng)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      sys_(sys),
      rng_(rng),
      board_(BoardWidth, BoardHeight, devicePixelRatioF(), GridHairlines()),
      services_{.Sys = sys, .Random = rng, .Board = board_},
      gameimg_(new BoardView(board_, this)) {
  setObjectName(QStringLiteral("Form1"));
  setFixedSize(BoardWidth, BoardHeight);
  setFocusPolicy(Qt::StrongFocus);
  gameimg_->SetClickHandler([this] { gameimgClick(); });
  board_.SetChangedHandler([this](const QRect& area) { gameimg_->update(area); });
}

void TForm1::FormCreate() {
  rng_.Randomize();
  UpdateTitle();
  DrawStartScreen(board_);
}

void TForm1::UpdateTitle() {
  setWindowTitle(TitleText(state_.Backshift));
}

void TForm1::gameimgClick() {
  if (closed_) return;
  // A click during a game starts none.
  const bool starts = !state_.Playing;
  if (starts && gameHooks_.Started) gameHooks_.Started();
  StartGame(state_, services_);
  if (starts && gameHooks_.Ended) gameHooks_.Ended();
  if (closeRequested_ && !state_.Playing) {
    closeRequested_ = false;
    close();
  }
}

void TForm1::FormKeyDown(uint16_t Key) {
  if (closed_) return;
  if (ApplyBackshiftKey(state_, Key)) UpdateTitle();
}

void TForm1::FormKeyPress(char Key) {
  if (closed_) return;
  AnswerTypedKey(state_, sys_, Key);
}

void TForm1::CloseRequest() {
  close();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  if (const auto code = VirtualKeyOf(event->key())) FormKeyDown(*code);
  const QString typed = TypedText(event->key(), event->modifiers(), event->text());
  for (const char character : CharactersOf(typed)) FormKeyPress(character);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  gameimg_->setGeometry(
      QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, gameimg_->size(), rect()));
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (state_.Playing) {
    closeRequested_ = true;
    event->ignore();
    return;
  }
  closed_ = true;
  event->accept();
}

}  // namespace talvex
