// Times each drawing step of the board, and a full repaint of the window,
// over many runs: drawing must never eat into an answer window or a pause.
// Then the same steps after two idle seconds, as in a game, where the first
// step after the answer window meets cold caches and a sleeping display
// server.
//   drawing_cost [RUNS] [IDLE_RUNS]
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

// Times the step after the process and the display server have been idle
// for idleMs, as the cleared cell is after an answer window.
Summary TimeAfterIdle(System& sys, int runs, uint32_t idleMs,
                      const std::function<void(int)>& step) {
  std::vector<double> samples;
  for (int i = 0; i < runs; ++i) {
    sys.Sleep(idleMs);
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
  const int idleRuns = argc > 2 ? std::atoi(argv[2]) : 10;
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  const std::string on = " [" + QGuiApplication::platformName().toStdString() +
                         (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM") ? ", no MIT-SHM" : "") +
                         "]";

  QtSystem sys([] {});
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
  // The game's own order: a digit on screen, an idle answer window, then the
  // same cell cleared and its pump. Clearing and pumping are timed apart.
  const auto afterIdle = [&](const std::string& name, const std::function<void(int)>& step) {
    Row(name + ", after 2 s idle" + on, TimeAfterIdle(sys, idleRuns, 2000, step), "ms", "-", true);
  };
  std::vector<double> clearAndPump, clearOnly, pumpOnly, afterSpinning;
  for (int i = 0; i < 2 * idleRuns; ++i) {
    const TStimulus cell{i % 3, i / 3 % 3, i % 10};
    DrawDigit(board, cell);
    sys.Pump();
    sys.Sleep(2000);
    // Every other time the processor is kept busy for 2 ms first: what is
    // left then is the work itself, without the wake from idle.
    const bool spin = i % 2 == 1;
    for (const auto until = Clock::now() + std::chrono::milliseconds(2);
         spin && Clock::now() < until;) {
    }
    const auto start = Clock::now();
    ClearCell(board, cell);
    const auto cleared = Clock::now();
    sys.Pump();
    const auto end = Clock::now();
    if (spin) {
      afterSpinning.push_back(std::chrono::duration<double, std::milli>(end - start).count());
      continue;
    }
    clearAndPump.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    clearOnly.push_back(std::chrono::duration<double, std::milli>(cleared - start).count());
    pumpOnly.push_back(std::chrono::duration<double, std::milli>(end - cleared).count());
  }
  Row("its digit's cell cleared and pumped, after 2 s idle" + on, Summarise(clearAndPump), "ms",
      "-", true);
  Row("  of it: the clearing on the bitmap" + on, Summarise(clearOnly), "ms", "-", true);
  Row("  of it: the pump that paints it" + on, Summarise(pumpOnly), "ms", "-", true);
  Row("the same after 2 s idle and 2 ms busy" + on, Summarise(afterSpinning), "ms", "-", true);
  afterIdle("digit drawn and pumped", [&](int i) {
    DrawDigit(board, {i % 3, i / 3 % 3, i % 10});
    sys.Pump();
  });
  afterIdle("a pump with nothing to paint", [&](int) { sys.Pump(); });
  Row("Sleep(500) overshoot" + on, Time(20, [&](int) { sys.Sleep(500); }).Median - 500, "ms", "-",
      true);
  return 0;
}
