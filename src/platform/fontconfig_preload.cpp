/*
 * Runs FcInit on a thread started with the object and joined once, by Wait or the destructor.
 */
#include "platform/fontconfig_preload.h"

#include <fontconfig/fontconfig.h>

namespace talvex {

FontconfigPreload::FontconfigPreload() : loader_([] { FcInit(); }) {}

FontconfigPreload::~FontconfigPreload() {
  Wait();
}

void FontconfigPreload::Wait() {
  if (loader_.joinable()) loader_.join();
}

}  // namespace talvex
