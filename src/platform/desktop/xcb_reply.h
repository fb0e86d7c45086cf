#pragma once

#include <cstdlib>
#include <memory>

namespace talvex {

// An xcb reply, which the caller must free(), owned.
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XcbReply<Reply> OwnedReply(Reply* reply) {
  return XcbReply<Reply>(reply, &std::free);
}

}  // namespace talvex
