#pragma once

namespace talvex {

// The pixels per inch of one logical pixel: fonts are laid out for it, and a
// desktop that gives X clients more (Xft.dpi) asks them to scale themselves.
// A screen with more device pixels gets a bitmap with a device pixel ratio.
inline constexpr int LogicalPixelsPerInch = 96;

}  // namespace talvex
