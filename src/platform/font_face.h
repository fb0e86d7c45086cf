#pragma once

#include <QByteArray>
#include <QList>
#include <QRawFont>
#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace talvex {

// One TrueType face, measured the way the classic desktop canvas measures
// text: the cell height comes from the OS/2 table's Windows ascent and
// descent, and advance widths are the design widths rounded per glyph, with
// no kerning. FreeType's own line metrics are not used, so the numbers are
// the same on every machine.
class FontFace {
 public:
  // Null when the data is not a usable TrueType face.
  static std::unique_ptr<FontFace> FromData(const QByteArray& data);

  const QString& Family() const { return family_; }
  int Ascent(int emPixels) const;
  int Descent(int emPixels) const;

  // The face rasterised at an em height of emPixels; cached per size.
  const QRawFont& AtSize(int emPixels) const;

  struct Layout {
    QList<quint32> Glyphs;
    std::vector<int> Offsets;  // x of each glyph's advance, from the text's left
    int Width = 0;
  };
  Layout LayOut(const QString& text, int emPixels) const;

 private:
  FontFace(const QRawFont& base, QString family, int unitsPerEm, int winAscent, int winDescent);
  int Scaled(int designUnits, int emPixels) const;

  QRawFont base_;
  QString family_;
  int unitsPerEm_;
  int winAscent_;
  int winDescent_;
  mutable std::map<int, QRawFont> sizes_;
};

// The family of the one face built into the program.
inline constexpr char EmbeddedFamily[] = "Tahoma";

// The face built into the program, loaded from its resource the first time it
// is asked for, so that starting costs nothing until text is drawn. The board
// draws with it directly; Qt's font database does not know it.
const FontFace& EmbeddedFace();

}  // namespace talvex
