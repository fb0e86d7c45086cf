#pragma once

#include <QByteArray>
#include <QList>
#include <QRawFont>
#include <QString>
#include <functional>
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

// The faces a canvas can draw with, by family name. The loader's first face is
// the one used for any name the library does not hold.
class FontLibrary {
 public:
  using Faces = std::vector<std::unique_ptr<FontFace>>;

  // A library whose faces the loader makes the first time one is asked for,
  // so that making a canvas costs nothing until it draws text.
  explicit FontLibrary(std::function<Faces()> loader) : loader_(std::move(loader)) {}

  const FontFace& Find(const QString& family) const;
  const FontFace& Default() const;

  // The faces built into the program ("Tahoma"), also registered with Qt's
  // font database so that any widget asking for "Tahoma" gets this face.
  static const FontLibrary& Embedded();

 private:
  void Load() const;

  // Filled in on first use; the library's meaning does not change.
  mutable std::function<Faces()> loader_;
  mutable Faces faces_;
};

}  // namespace talvex
