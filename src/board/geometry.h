#pragma once

#include "platform/canvas.h"

namespace talvex {

inline constexpr int BoardWidth = 452;
inline constexpr int BoardHeight = 472;
// The grid fills the top 452 x 452 square; the footer strip is the 20 pixels below.
inline constexpr int GridSize = 452;
inline constexpr int FooterHeight = 20;
inline constexpr int CellSize = 150;
// One grid line lies between neighbouring cells.
inline constexpr int CellPitch = 151;

constexpr TRect CellRect(int col, int row) {
  return {.Left = CellPitch * col,
          .Top = CellPitch * row,
          .Right = CellPitch * col + CellSize,
          .Bottom = CellPitch * row + CellSize};
}

// The grid's lines, one logical pixel wide between the cells, so that a
// canvas of any device pixel ratio draws them all alike.
inline Hairlines GridHairlines() {
  const std::vector<int> lines{CellPitch - 1, 2 * CellPitch - 1};
  return {.Columns = lines, .Rows = lines};
}

// Where a box of the given size starts when centred in extent; the division
// truncates toward zero, as the layout is defined to.
constexpr int Centred(int extent, int size) {
  return (extent - size) / 2;
}

}  // namespace talvex
