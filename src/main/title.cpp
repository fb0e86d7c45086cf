#include "main/title.h"

namespace talvex {

QString TitleText(int32_t backshift) {
  return QStringLiteral("Talvex (Dual-%1-Back)").arg(backshift);
}

}  // namespace talvex
