// Finds the board in a screenshot of a whole monitor, where the compositor
// says nowhere where it put the window: the place where the screenshot
// shows PICTURE with the fewest differing pixels. Prints "X Y OFF", the
// board's top-left device pixel and the pixels that differ there, or
// nothing if no place shows it with fewer than a tenth of its samples off.
// Where the compositor tells the window's place only in whole logical
// pixels, X and Y (device pixels) narrow the search to the places within a
// few pixels of it: a whole monitor takes over a second.
//   find_board SHOT.png PICTURE.png [X Y]
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int QuickSamples = 64;
// Half a logical pixel of rounding at up to twice its size, and a pixel of
// the compositor's own rounding.
constexpr int NearPixels = 3;

struct Sample {
  int X;
  int Y;
  QRgb Colour;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s SHOT.png PICTURE.png [X Y]\n", argv[0]);
    return 2;
  }
  const QImage shot = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
  const QImage picture =
      QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
  if (shot.isNull() || picture.isNull()) return 1;
  // Its ink first: a place that shows a white area is no match.
  std::vector<Sample> samples;
  std::vector<Sample> white;
  for (int y = 0; y < picture.height(); y += 7) {
    for (int x = 0; x < picture.width(); x += 7) {
      const QRgb colour = picture.pixel(x, y);
      (colour != qRgb(255, 255, 255) ? samples : white).push_back({x, y, colour});
    }
  }
  samples.insert(samples.end(), white.begin(), white.end());
  const auto allowed = static_cast<int>(samples.size() / 10);
  int bestX = -1;
  int bestY = -1;
  long bestOff = -1;
  int firstX = 0;
  int firstY = 0;
  int lastX = shot.width() - picture.width();
  int lastY = shot.height() - picture.height();
  if (argc == 5) {
    const int nearX = std::atoi(argv[3]);
    const int nearY = std::atoi(argv[4]);
    firstX = std::max(firstX, nearX - NearPixels);
    firstY = std::max(firstY, nearY - NearPixels);
    lastX = std::min(lastX, nearX + NearPixels);
    lastY = std::min(lastY, nearY + NearPixels);
  }
  for (int y = firstY; y <= lastY; ++y) {
    for (int x = firstX; x <= lastX; ++x) {
      // The first few samples turn away nearly every place at once.
      int missed = 0;
      int checked = 0;
      for (const Sample& s : samples) {
        if (shot.pixel(x + s.X, y + s.Y) != s.Colour) ++missed;
        ++checked;
        if (missed > allowed || (checked == QuickSamples && missed > QuickSamples / 10)) break;
      }
      if (checked < static_cast<int>(samples.size())) continue;
      long off = 0;
      for (int py = 0; py < picture.height(); ++py) {
        for (int px = 0; px < picture.width(); ++px) {
          off += shot.pixel(x + px, y + py) != picture.pixel(px, py) ? 1 : 0;
        }
      }
      if (bestOff < 0 || off < bestOff) {
        bestOff = off;
        bestX = x;
        bestY = y;
      }
    }
  }
  if (bestOff < 0) return 1;
  std::printf("%d %d %ld\n", bestX, bestY, bestOff);
  return 0;
}
