#include "platform/image_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace talvex {

void MapImagePages(const QImage& image) {
  // constBits: a shared image must not be copied here, or the pages mapped
  // would be the copy's.
  const auto bits = reinterpret_cast<uintptr_t>(image.constBits());
  if (bits == 0) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Only whole pages inside the pixels: the call works on pages, and those
  // around the pixels may belong to something else.
  const uintptr_t begin = (bits + page - 1) & ~(page - 1);
  const uintptr_t end = (bits + static_cast<uintptr_t>(image.sizeInBytes())) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace talvex
