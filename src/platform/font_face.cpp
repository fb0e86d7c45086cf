#include "platform/font_face.h"

#include <QResource>
#include <QtEndian>
#include <cmath>

namespace talvex {

namespace {

// Offsets of usWinAscent and usWinDescent in the OS/2 table; they are the
// same in every version of the table.
constexpr qsizetype WinAscentOffset = 74;
constexpr qsizetype WinDescentOffset = 76;

}  // namespace

std::unique_ptr<FontFace> FontFace::FromData(const QByteArray& data) {
  const QRawFont probe(data, 16);
  if (!probe.isValid()) return nullptr;
  const QByteArray os2 = probe.fontTable("OS/2");
  if (os2.size() < WinDescentOffset + 2 || probe.unitsPerEm() <= 0) return nullptr;
  const auto* bytes = reinterpret_cast<const uchar*>(os2.constData());
  const int ascent = qFromBigEndian<quint16>(bytes + WinAscentOffset);
  const int descent = qFromBigEndian<quint16>(bytes + WinDescentOffset);
  return std::unique_ptr<FontFace>(new FontFace(
      probe, probe.familyName(), static_cast<int>(probe.unitsPerEm()), ascent, descent));
}

FontFace::FontFace(const QRawFont& base, QString family, int unitsPerEm, int winAscent,
                   int winDescent)
    : base_(base),
      family_(std::move(family)),
      unitsPerEm_(unitsPerEm),
      winAscent_(winAscent),
      winDescent_(winDescent) {}

int FontFace::Scaled(int designUnits, int emPixels) const {
  return static_cast<int>(std::lround(static_cast<double>(designUnits) * emPixels / unitsPerEm_));
}

int FontFace::Ascent(int emPixels) const {
  return Scaled(winAscent_, emPixels);
}

int FontFace::Descent(int emPixels) const {
  return Scaled(winDescent_, emPixels);
}

const QRawFont& FontFace::AtSize(int emPixels) const {
  auto found = sizes_.find(emPixels);
  if (found == sizes_.end()) {
    // Resizing a loaded face is far cheaper than loading it again, which
    // runs the whole fontconfig substitution for every size.
    QRawFont sized = base_;
    sized.setPixelSize(emPixels);
    found = sizes_.emplace(emPixels, std::move(sized)).first;
  }
  return found->second;
}

FontFace::Layout FontFace::LayOut(const QString& text, int emPixels) const {
  const QRawFont& font = AtSize(emPixels);
  Layout layout;
  layout.Glyphs = font.glyphIndexesForString(text);
  const QList<QPointF> advances =
      font.advancesForGlyphIndexes(layout.Glyphs, QRawFont::UseDesignMetrics);
  layout.Offsets.reserve(static_cast<size_t>(advances.size()));
  for (const QPointF& advance : advances) {
    layout.Offsets.push_back(layout.Width);
    layout.Width += static_cast<int>(std::lround(advance.x()));
  }
  return layout;
}

const FontFace& EmbeddedFace() {
  static const std::unique_ptr<FontFace> face = [] {
    // Stored uncompressed, the face is read in place, from the program's
    // own mapped pages: no copy to allocate and fill in the start.
    const QByteArray data = QResource(QStringLiteral(":/fonts/tahoma.ttf")).uncompressedData();
    if (data.isEmpty()) qFatal("The embedded font is missing");
    auto loaded = FontFace::FromData(data);
    if (!loaded || loaded->Family() != QLatin1String(EmbeddedFamily)) {
      qFatal("The embedded font is not a usable %s face", EmbeddedFamily);
    }
    return loaded;
  }();
  return *face;
}

}  // namespace talvex
