// Renders one of the board's screens offscreen to a PNG, exactly as the
// program draws it, for the end-to-end tests to compare the real window with.
//   render_board start|play|result N  out.png
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/geometry.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s start|play|result N out.png\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  talvex::Canvas board(talvex::BoardWidth, talvex::BoardHeight);
  const std::string screen = argv[1];
  const char* out = argv[2];
  if (screen == "start") {
    talvex::DrawStartScreen(board);
  } else if (screen == "play") {
    talvex::DrawPlayBoard(board);
  } else if (screen == "result" && argc >= 4) {
    talvex::DrawResultScreen(board, std::stoi(argv[2]));
    out = argv[3];
  } else {
    return 2;
  }
  return board.Image().save(QString::fromLocal8Bit(out)) ? 0 : 1;
}
