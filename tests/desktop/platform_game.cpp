// Plays one game in the real window, with the real System, on the platform
// that Qt chooses for the session, and then closes the window as its close
// button would: for sessions that take no input from outside, such as a
// headless Wayland compositor.
//   platform_game EXPECTED_PLATFORM
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>

#include "board/board.h"
#include "board/geometry.h"
#include "game/backshift_keys.h"
#include "main/main_window.h"
#include "platform/qt_system.h"
#include "platform/rng.h"

namespace {

// The number of trials the result screen shows, or -1 for none.
int ShownResult(const talvex::Canvas& board) {
  for (int passed = 0; passed <= 100; ++passed) {
    talvex::Canvas expected(talvex::BoardWidth, talvex::BoardHeight);
    talvex::DrawResultScreen(expected, passed);
    if (expected.Image() == board.Image()) return passed;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s EXPECTED_PLATFORM\n", argv[0]);
    return 2;
  }
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  const std::string platform = QGuiApplication::platformName().toStdString();
  std::printf("platform: %s\n", platform.c_str());
  if (platform != argv[1]) {
    std::fprintf(stderr, "running on %s, not on %s\n", platform.c_str(), argv[1]);
    return 1;
  }
  talvex::QtSystem sys;
  talvex::SeededRng rng;
  talvex::TForm1 form(sys, rng);
  form.show();
  form.FormCreate();
  form.FormKeyDown(talvex::VK_DOWN);  // Backshift 1: a short warm-up
  int passed = -1;
  QTimer::singleShot(200, &form, [&] {
    form.gameimgClick();  // returns when the game is over
    passed = ShownResult(form.Board());
    form.close();
  });
  const int status = QApplication::exec();
  std::printf("result screen: %d trials passed; event loop ended with %d\n", passed, status);
  return passed >= 0 && !form.isVisible() ? status : 1;
}
