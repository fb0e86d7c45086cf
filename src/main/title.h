#pragma once

#include <QString>
#include <cstdint>

namespace talvex {

// "Talvex (Dual-2-Back)" for Backshift 2.
QString TitleText(int32_t backshift);

}  // namespace talvex
