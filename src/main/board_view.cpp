#include "main/board_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace talvex {

BoardView::BoardView(const Canvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
  setObjectName(QStringLiteral("gameimg"));
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(canvas.Width(), canvas.Height());
}

void BoardView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  const qreal ratio = canvas_.Image().devicePixelRatio();
  const QRectF source(area.x() * ratio, area.y() * ratio, area.width() * ratio,
                      area.height() * ratio);
  painter.drawImage(QRectF(area), canvas_.Image(), source);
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
