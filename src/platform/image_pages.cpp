#include "platform/image_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace talvex {

void MapImagePages(const QImage& image) {
  // constBits: a shared image must not be copied here, or the pages mapped
  // would be the copy's. The call changes no pixel.
  auto* const bits = const_cast<uchar*>(image.constBits());
  if (bits == nullptr) return;
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const auto size = static_cast<size_t>(image.sizeInBytes());
  // Only whole pages inside the pixels: the call works on pages, and those
  // around the pixels may belong to something else.
  const size_t head = (page - reinterpret_cast<uintptr_t>(bits) % page) % page;
  if (size <= head) return;
  const size_t length = (size - head) / page * page;
  if (length > 0) madvise(bits + head, length, MADV_POPULATE_WRITE);
}

}  // namespace talvex
