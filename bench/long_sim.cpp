// Plays 10,000 trials in virtual time with a player who is always right,
// over several games, and reports the resident memory before and after: a
// game that runs for days must not grow.
//   long_sim [TRIALS]
#include <QApplication>
#include <cstdio>
#include <fstream>
#include <string>

#include "board/board.h"
#include "game/backshift_keys.h"
#include "main/main_window.h"
#include "platform/rng.h"
#include "report.h"
#include "support/perfect_player.h"
#include "support/pixels.h"
#include "support/sim_system.h"

namespace {

double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace talvex;
  const int totalTrials = argc > 1 ? std::atoi(argv[1]) : 10000;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);

  sim::SimSystem sys(0xFFFFFFFFu - 1000);  // the counter wraps a second in
  // The program's own generator: the tests' scripted one records every draw,
  // which would grow by itself.
  SeededRng rng;
  TForm1 form(sys, rng);
  form.FormCreate();
  sys.SetHandlers(&form);

  constexpr int Games = 10;
  const int trialsPerGame = totalTrials / Games;
  double before = 0;
  int wrongResults = 0;
  for (int game = 0; game < Games; ++game) {
    const uint64_t start = sys.Now() + 10;
    sys.ClickAt(start);
    sim::ScriptPerfectPlayer(sys, form.State(), start, trialsPerGame);
    sys.RunEventLoop();
    const bool right = form.Board().Image() ==
                       sim::Rendered([&](Canvas& c) { DrawResultScreen(c, trialsPerGame - 1); });
    wrongResults += right ? 0 : 1;
    // The baseline is taken after two games: freeing the first game's 0.8 MiB
    // comparison image raises glibc's mmap threshold, so the second one lands
    // on the heap once; after that nothing may grow.
    if (game == 1) before = ResidentMiB();
    sys.KeyDownAt(sys.Now(), game % 2 == 0 ? VK_UP : VK_DOWN);
    sys.RunEventLoop();
  }
  const double after = ResidentMiB();
  using bench::Row;
  Row("simulated " + std::to_string(Games * trialsPerGame) + " trials: RSS after two games", before,
      "MiB", "-", true);
  Row("simulated trials: RSS growth to the end", after - before, "MiB", "<=0.5",
      after - before <= 0.5);
  Row("simulated trials: games with a wrong result", wrongResults, "", "0", wrongResults == 0);
  return 0;
}
