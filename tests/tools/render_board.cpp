// Renders the board's screens offscreen to PNG files, exactly as the program
// draws them, for the end-to-end tests to compare the real window with.
//   render_board start|play OUT.png
//   render_board result N OUT.png
//   render_board stimuli DIR   the play board during each of the 90 stimuli,
//                              as DIR/COL-ROW-DIGIT.png
//   render_board results N DIR the result screens for 0 to N trials passed,
//                              as DIR/result-N.png
// With --ratio R first, at a device pixel ratio of R, as on a screen of that
// scale.
#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "board/board.h"
#include "board/geometry.h"
#include "board/texts.h"

namespace {

// The board while one stimulus stands: a game draws the play board, sets the
// digits' font once, and draws each digit on a board whose previous digit
// has been cleared.
void DrawStimulus(talvex::Canvas& board, const talvex::TStimulus& stimulus) {
  talvex::DrawPlayBoard(board);
  board.SetFontSize(talvex::DigitFontSize);
  talvex::DrawDigit(board, stimulus);
}

bool SaveStimuli(talvex::Canvas& board, const QString& dir) {
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) {
      for (int digit = 0; digit < 10; ++digit) {
        DrawStimulus(board, {.Col = col, .Row = row, .Digit = digit});
        const QString name =
            QStringLiteral("%1/%2-%3-%4.png").arg(dir).arg(col).arg(row).arg(digit);
        if (!board.Image().save(name)) return false;
      }
    }
  }
  return true;
}

bool SaveResults(talvex::Canvas& board, int most, const QString& dir) {
  for (int passed = 0; passed <= most; ++passed) {
    talvex::DrawResultScreen(board, passed);
    if (!board.Image().save(QStringLiteral("%1/result-%2.png").arg(dir).arg(passed))) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  char** const program = argv;
  double ratio = 1.0;
  if (argc > 2 && std::string(argv[1]) == "--ratio") {
    ratio = std::stod(argv[2]);
    argc -= 2;
    argv += 2;
  }
  const std::string screen = argc > 1 ? argv[1] : "";
  if (argc != (screen == "result" || screen == "results" ? 4 : 3) || ratio < 1) {
    std::fprintf(stderr,
                 "usage: %s [--ratio R] start|play OUT.png | result N OUT.png | stimuli DIR | "
                 "results N DIR\n",
                 program[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, program);
  talvex::Canvas board(talvex::BoardWidth, talvex::BoardHeight, ratio, talvex::GridHairlines());
  const QString out = QString::fromLocal8Bit(argv[argc - 1]);
  if (screen == "stimuli") return SaveStimuli(board, out) ? 0 : 1;
  if (screen == "results") return SaveResults(board, std::stoi(argv[2]), out) ? 0 : 1;
  if (screen == "start") {
    talvex::DrawStartScreen(board);
  } else if (screen == "play") {
    talvex::DrawPlayBoard(board);
  } else if (screen == "result") {
    talvex::DrawResultScreen(board, std::stoi(argv[2]));
  } else {
    return 2;
  }
  return board.Image().save(out) ? 0 : 1;
}
