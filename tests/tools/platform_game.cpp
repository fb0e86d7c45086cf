// Plays one game in the real window, with the real System, on the platform
// that the program chooses for the session, and then closes the window as
// its close button would: for sessions that take no input from outside,
// such as a headless Wayland compositor. Prints when each warm-up digit was
// drawn and cleared, in milliseconds of the system clock, with its stimulus
// and the board's device pixel ratio, for a test to compare with what the
// display server shows.
//   platform_game EXPECTED_PLATFORM [BACKSHIFT]   (BACKSHIFT 1 by default)
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>

#include "board/board.h"
#include "board/geometry.h"
#include "game/backshift_keys.h"
#include "game/game_run.h"
#include "main/application.h"
#include "main/main_window.h"
#include "platform/desktop/desktop_beep.h"
#include "platform/desktop/fixed_size_policy.h"
#include "platform/desktop/platform_choice.h"
#include "platform/qt_system.h"
#include "platform/rng.h"

namespace {

// The number of trials the result screen shows, or -1 for none.
int ShownResult(const talvex::Canvas& board) {
  for (int passed = 0; passed <= 100; ++passed) {
    talvex::Canvas expected(talvex::BoardWidth, talvex::BoardHeight, board.DevicePixelRatio(),
                            talvex::GridHairlines());
    talvex::DrawResultScreen(expected, passed);
    if (expected.Image() == board.Image()) return passed;
  }
  return -1;
}

// Milliseconds of the system clock, which `date +%s%3N` reads too.
long long SystemClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The real System, noting when the game shows what: a warm-up digit is drawn
// and pumped just before the sleep of its display time, a trial's digit just
// before the answer window's first pump, which waits for nearly all of its
// 2000 ms, and the cell is cleared and pumped just before the pause.
class SleepLog final : public talvex::System {
 public:
  void SetForm(const talvex::TForm1* form) { form_ = form; }
  void Sleep(uint32_t ms) override {
    if (ms == talvex::WarmUpDisplayMs) {
      ++digits_;
      PrintShown("warm-up digit", digits_);
    } else if (ms == talvex::PauseMs && inTrial_) {
      inTrial_ = false;
      std::printf("trial %d cleared at %lld, ratio %g\n", trials_, SystemClockMs(),
                  form_->Board().DevicePixelRatio());
    } else if (ms == talvex::PauseMs && digits_ > cleared_) {
      ++cleared_;
      std::printf("warm-up digit %d cleared at %lld\n", cleared_, SystemClockMs());
    }
    std::fflush(stdout);
    real_.Sleep(ms);
  }
  uint64_t GetMicroseconds() override { return real_.GetMicroseconds(); }
  void MessageBeep() override { real_.MessageBeep(); }

 protected:
  void PumpEvents(uint32_t maxWaitMs) override {
    if (!inTrial_ && maxWaitMs + 100 >= talvex::AnswerWindowMs) {
      inTrial_ = true;
      ++trials_;
      PrintShown("trial", trials_);
      std::fflush(stdout);
    }
    real_.Pump(maxWaitMs);
  }

 private:
  void PrintShown(const char* what, int count) const {
    const talvex::TStimulus& shown = form_->State().History.front();
    std::printf("%s %d drawn at %lld: cell %d %d, digit %d, ratio %g\n", what, count,
                SystemClockMs(), shown.Col, shown.Row, shown.Digit,
                form_->Board().DevicePixelRatio());
  }

  talvex::DesktopBeep beep_;
  talvex::QtSystem real_{[this] { beep_.Play(); }};
  const talvex::TForm1* form_ = nullptr;
  bool inTrial_ = false;
  int trials_ = 0;
  int digits_ = 0;
  int cleared_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s EXPECTED_PLATFORM [BACKSHIFT]\n", argv[0]);
    return 2;
  }
  const int backshift = argc == 3 ? std::stoi(argv[2]) : 1;
  talvex::QtArguments arguments(argv[0], talvex::ChosenPlatform(talvex::ReadSessionEnvironment()));
  QApplication app(arguments.Count(), arguments.Values());
  const std::string platform = QGuiApplication::platformName().toStdString();
  std::printf("platform: %s\n", platform.c_str());
  if (platform != argv[1]) {
    std::fprintf(stderr, "running on %s, not on %s\n", platform.c_str(), argv[1]);
    return 1;
  }
  SleepLog sys;
  talvex::SeededRng rng;
  talvex::TForm1 form(sys, rng);
  new talvex::FixedSizePolicy(form);  // owned by the window, as in the program
  const talvex::GamesInRealTime realtime(form);
  sys.SetForm(&form);
  form.show();
  form.FormCreate();
  // Backshift starts at 2.
  for (int n = 2; n > backshift; --n) form.FormKeyDown(talvex::VK_DOWN);
  for (int n = 2; n < backshift; ++n) form.FormKeyDown(talvex::VK_UP);
  int passed = -1;
  QTimer::singleShot(200, &form, [&] {
    std::printf("game starts at %lld\n", SystemClockMs());
    form.gameimgClick();  // returns when the game is over
    passed = ShownResult(form.Board());
    form.close();
  });
  const int status = QApplication::exec();
  std::printf("result screen: %d trials passed; event loop ended with %d\n", passed, status);
  const int result = passed >= 0 && !form.isVisible() ? status : 1;
  // As the program ends natively, so that this game cannot hang where the
  // program does not.
  if (talvex::TeardownCanHang()) talvex::EndProcessNow(result);
  return result;
}
