// The yardstick for start-up: the least a Qt Widgets program does to show a
// 452 x 472 window with a line of text on it.
#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class Window final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Klicken zum Starten!"));
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Window window;
  window.setFixedSize(452, 472);
  window.show();
  return QApplication::exec();
}
