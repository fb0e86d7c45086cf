// Times the desktop's beep (MessageBeep) on the UI thread, where a beep inside an answer window
// must not move its timing: back to back, and at the 30 a second of a held
// key's auto-repeat. bench/run runs it with a sound server of its own and
// with none.
//   beep_cost LABEL [CALLS]
#include <QApplication>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/desktop_beep.h"
#include "report.h"

namespace talvex::bench {
namespace {

using Clock = std::chrono::steady_clock;

Summary TimeBeeps(DesktopBeep& beep, int calls, std::chrono::microseconds gap) {
  std::vector<double> samples;
  samples.reserve(static_cast<size_t>(calls));
  for (int i = 0; i < calls; ++i) {
    const auto start = Clock::now();
    beep.Play();
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    // The UI thread handles what the beep posted, as a game's pumps would.
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(gap);
  }
  return Summarise(samples);
}

}  // namespace
}  // namespace talvex::bench

int main(int argc, char** argv) {
  using namespace talvex::bench;
  const std::string label = argc > 1 ? argv[1] : "?";
  const int calls = argc > 2 ? std::atoi(argv[2]) : 300;
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  // The bell of the fallback rings nothing here, so that it costs the same
  // as the sound's hand-over would, whichever path a call takes.
  talvex::DesktopBeep beep([] {});
  const std::string on = " [" + label + ", " + std::to_string(calls) + " calls]";
  // The first beep opens the sound context on the sound thread; it must not
  // cost the caller more than the others.
  const Summary burst = TimeBeeps(beep, calls, std::chrono::microseconds(33333));
  Row("MessageBeep on the UI thread, 30 a second" + on, burst, "ms", "p99<=0.5", burst.P99 <= 0.5);
  const Summary backToBack = TimeBeeps(beep, calls, std::chrono::microseconds(0));
  Row("MessageBeep on the UI thread, back to back" + on, backToBack, "ms", "p99<=0.5",
      backToBack.P99 <= 0.5);
  return 0;
}
