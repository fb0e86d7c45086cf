// The yardstick for start-up: the least a Qt Widgets program does to show a
// 452 x 472 window with a line of text on it. It marks the steps it shares
// with Talvex's start the same way, so that the two can be compared.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include "main/startup_trace.h"

namespace {

class Window final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Klicken zum Starten!"));
    talvex::MarkStartupStep("painted");
  }
};

}  // namespace

int main(int argc, char** argv) {
  talvex::MarkStartupStep("main");
  QApplication app(argc, argv);
  talvex::MarkStartupStep("application");
  Window window;
  window.setFixedSize(452, 472);
  window.show();
  talvex::MarkStartupStep("shown");
  return QApplication::exec();
}
