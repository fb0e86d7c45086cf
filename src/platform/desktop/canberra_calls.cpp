#include "platform/desktop/canberra_calls.h"

#include <QLibrary>
#include <optional>

namespace talvex {

namespace {

template <typename Call>
bool Resolve(QLibrary& library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(library.resolve(name));
  return call != nullptr;
}

std::optional<CanberraCalls> Loaded() {
  // The soname's version, as the linker would have recorded it.
  QLibrary library(QStringLiteral("canberra"), 0);
  if (!library.load()) return std::nullopt;
  CanberraCalls calls{};
  const bool complete =
      Resolve(library, "ca_context_create", calls.ContextCreate) &&
      Resolve(library, "ca_context_change_props_full", calls.ContextChangeProps) &&
      Resolve(library, "ca_context_open", calls.ContextOpen) &&
      Resolve(library, "ca_context_play_full", calls.ContextPlay) &&
      Resolve(library, "ca_context_destroy", calls.ContextDestroy) &&
      Resolve(library, "ca_proplist_create", calls.ProplistCreate) &&
      Resolve(library, "ca_proplist_sets", calls.ProplistSets) &&
      Resolve(library, "ca_proplist_destroy", calls.ProplistDestroy);
  // Never unloaded: QLibrary leaves a library loaded when it goes away.
  if (!complete) return std::nullopt;
  return calls;
}

}  // namespace

const CanberraCalls* LoadCanberra() {
  static const std::optional<CanberraCalls> calls = Loaded();
  return calls ? &*calls : nullptr;
}

}  // namespace talvex
