#include "main/board_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace talvex {

BoardView::BoardView(Canvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
  setObjectName(QStringLiteral("gameimg"));
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(canvas.Width(), canvas.Height());
}

void BoardView::paintEvent(QPaintEvent* event) {
  // The window's ratio changes with a move to a screen of another scale, or
  // a new scale of its own screen, and Qt then repaints the whole window: so
  // the board is drawn anew at the ratio it is shown at, before it is shown.
  canvas_.SetDevicePixelRatio(devicePixelRatioF());
  QPainter painter(this);
  // The bitmap's device pixels go one to one onto the screen's.
  const QRect source = canvas_.DeviceRect(event->rect());
  const qreal ratio = canvas_.DevicePixelRatio();
  const QRectF target(source.x() / ratio, source.y() / ratio, source.width() / ratio,
                      source.height() / ratio);
  painter.drawImage(target, canvas_.Image(), source);
}

void BoardView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
}

void BoardView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  if (rect().contains(event->position().toPoint()) && clicked_) clicked_();
}

}  // namespace talvex
