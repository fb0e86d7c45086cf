#pragma once

#include <QImage>

namespace talvex {

// Maps the memory pages under an image's pixels in one call, without
// changing them. Written one by one, the pixels of a fresh bitmap the size of
// the board take about 200 page faults, which in a virtual machine cost a
// millisecond or two; the one call costs about half. Kernels before 5.14 do
// not know the call, and the pages are then mapped as they are first written.
void MapImagePages(const QImage& image);

}  // namespace talvex
