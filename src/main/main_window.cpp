#include "main/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyle>

#include "board/board.h"
#include "board/geometry.h"
#include "game/backshift_keys.h"
#include "main/key_mapping.h"
#include "main/title.h"
#include "platform/desktop/size_request.h"

namespace talvex {

namespace {

// How long a window manager may take to answer the undoing of a state.
constexpr int SizeStateAnswerMs = 1000;

}  // namespace

TForm1::TForm1(System& sys, Rng& rng, qreal devicePixelRatio)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      sys_(sys),
      rng_(rng),
      board_(BoardWidth, BoardHeight, devicePixelRatio, GridHairlines()),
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
  // The caption and the application's display name carry the same text. Qt
  // appends the display name to a caption that does not already end with it,
  // so the display name is set first: the caption then gets no suffix.
  const QString title = TitleText(state_.Backshift);
  QGuiApplication::setApplicationDisplayName(title);
  setWindowTitle(title);
}

void TForm1::gameimgClick() {
  if (closed_) return;
  talvex::gameimgClick(state_, services_);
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
  talvex::FormKeyPress(state_, sys_, Key);
}

void TForm1::CloseRequest() {
  close();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  if (const auto code = VirtualKeyOf(event->key())) FormKeyDown(*code);
  const QString typed = TypedText(event->key(), event->modifiers(), event->text());
  for (const char character : CharactersOf(typed)) FormKeyPress(character);
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  constexpr Qt::WindowStates Sized = Qt::WindowFullScreen | Qt::WindowMaximized;
  if (event->type() == QEvent::WindowStateChange && (windowState() & Sized) != 0) {
    // Only a fullscreen state's end may leave the window in a size of that
    // state's (see resizeEvent). A maximised state is what sway marks a tiled
    // window with, fullscreen or not: the resize around it is the tile's.
    if ((windowState() & Qt::WindowMaximized) != 0) {
      sizeStateUndone_.invalidate();
    } else {
      sizeStateUndone_.start();
    }
    setWindowState(windowState() & ~Sized);
  }
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  constexpr Qt::WindowStates Sized = Qt::WindowFullScreen | Qt::WindowMaximized;
  // Only the manager's answer to the undoing counts, not a later resize of
  // its own, such as a tiling one's.
  if (sizeStateUndone_.isValid() && !sizeStateUndone_.hasExpired(SizeStateAnswerMs) &&
      (windowState() & Sized) == 0) {
    sizeStateUndone_.invalidate();
    if (size() != minimumSize() && windowHandle() != nullptr) {
      RequestClientSize(*windowHandle(), minimumSize());
    }
  }
  gameimg_->setGeometry(
      QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, gameimg_->size(), rect()));
}

void TForm1::FollowDevicePixelRatio() {
  board_.SetDevicePixelRatio(devicePixelRatioF());
}

bool TForm1::event(QEvent* event) {
  switch (event->type()) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    case QEvent::DevicePixelRatioChange:
#endif
    // Before Qt 6.6 a window hears of a new ratio only as a screen change.
    case QEvent::ScreenChangeInternal:
      FollowDevicePixelRatio();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The board was first drawn at the primary screen's ratio; the window may
  // have opened on another screen.
  FollowDevicePixelRatio();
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
