// Times each drawing step of the board, and a full repaint of the window,
// over many runs: drawing must never eat into an answer window or a pause.
//   drawing_cost [RUNS]
#include <QApplication>
#include <chrono>
#include <functional>
#include <thread>

#include "board/board.h"
#include "board/texts.h"
#include "main/main_window.h"
#include "platform/qt_system.h"
#include "platform/rng.h"
#include "report.h"

namespace talvex::bench {
namespace {

using Clock = std::chrono::steady_clock;

Summary Time(int runs, const std::function<void(int)>& step) {
  std::vector<double> samples;
  samples.reserve(static_cast<size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    step(i);
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return Summarise(samples);
}

}  // namespace
}  // namespace talvex::bench

int main(int argc, char** argv) {
  using namespace talvex;
  using namespace talvex::bench;
  const int runs = argc > 1 ? std::atoi(argv[1]) : 1000;
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  const std::string on = " [" + QGuiApplication::platformName().toStdString() + "]";

  QtSystem sys;
  SeededRng rng(1);  // the steps below draw their stimuli themselves
  TForm1 form(sys, rng);
  form.show();
  form.FormCreate();
  QCoreApplication::processEvents();
  // The steps draw on the window's own board, as in a game.
  Canvas& board = const_cast<Canvas&>(form.Board());

  const auto report = [&](const std::string& name, const Summary& s) {
    Row(name + on, s, "ms", "median<1", s.Median < 1);
  };
  report("DrawStartScreen", Time(runs, [&](int) { DrawStartScreen(board); }));
  report("DrawPlayBoard", Time(runs, [&](int) { DrawPlayBoard(board); }));
  board.SetFontSize(DigitFontSize);
  report("DrawDigit", Time(runs, [&](int i) { DrawDigit(board, {i % 3, i / 3 % 3, i % 10}); }));
  report("ClearCell", Time(runs, [&](int i) { ClearCell(board, {i % 3, i / 3 % 3, 0}); }));
  report("DrawResultScreen", Time(runs, [&](int i) { DrawResultScreen(board, i); }));
  report("full repaint of the window", Time(runs, [&](int) { form.gameimg().repaint(); }));
  report("digit drawn and pumped onto the screen", Time(runs, [&](int i) {
           DrawDigit(board, {i % 3, i / 3 % 3, i % 10});
           sys.Pump();
         }));
  Row("Sleep(500) overshoot" + on, Time(20, [&](int) { sys.Sleep(500); }).Median - 500, "ms", "-",
      true);
  return 0;
}
