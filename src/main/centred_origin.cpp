#include "main/centred_origin.h"

#include <algorithm>

namespace talvex {

QPoint CentredOrigin(const QRect& screen, const QSize& outer) {
  return {screen.x() + std::max(0, (screen.width() - outer.width()) / 2),
          screen.y() + std::max(0, (screen.height() - outer.height()) / 2)};
}

}  // namespace talvex
