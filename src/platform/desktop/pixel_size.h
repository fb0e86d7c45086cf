#pragma once

namespace talvex {

// A display's size in its own device pixels.
struct PixelSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

}  // namespace talvex
