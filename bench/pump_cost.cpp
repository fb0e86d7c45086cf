// What handing a repaint to the display server adds to a pump: the time of
// Pump() after a change to the board's window, against the event loop's own
// processEvents() after the same change, alternating in one run. The pause
// after each stimulus is one such pump and a sleep, so the difference is
// what the hand-over adds to the pause.
//   pump_cost [PUMPS]
#include <QApplication>
#include <QWidget>
#include <chrono>
#include <string>
#include <vector>

#include "platform/qt_system.h"
#include "report.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double Microseconds(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int pumps = argc > 1 ? std::stoi(argv[1]) : 2000;
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QWidget window;
  window.setFixedSize(452, 472);
  window.show();
  talvex::QtSystem sys([] {});
  for (int i = 0; i < 100; ++i) sys.Pump();  // mapped and painted once

  std::vector<double> pump;
  std::vector<double> processEvents;
  for (int i = 0; i < pumps; ++i) {
    window.update(0, 0, 150, 150);
    pump.push_back(Microseconds([&] { sys.Pump(); }));
    window.update(0, 0, 150, 150);
    processEvents.push_back(Microseconds([] { QCoreApplication::processEvents(); }));
  }
  using talvex::bench::Row;
  using talvex::bench::Summarise;
  const std::string on = " [" + QGuiApplication::platformName().toStdString() + "]";
  const auto ours = Summarise(pump);
  const auto reference = Summarise(processEvents);
  // A player could notice a pause a millisecond longer than its 500 ms.
  Row("pump after a repaint" + on, ours, "us", "median<=1000", ours.Median <= 1000);
  Row("reference: processEvents after a repaint" + on, reference, "us", "-", true);
  talvex::bench::Info("pump minus processEvents, median" + on, ours.Median - reference.Median,
                      "us");
  return 0;
}
