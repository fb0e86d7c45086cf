#pragma once

#include <canberra.h>

namespace talvex {

// The libcanberra calls that event sounds make. The library is loaded at the
// first sound rather than linked: linked, it and the five libraries it needs
// are loaded and relocated before main(), in every start, for a sound that
// many games never make.
struct CanberraCalls {
  decltype(&ca_context_create) ContextCreate;
  decltype(&ca_context_change_props_full) ContextChangeProps;
  decltype(&ca_context_open) ContextOpen;
  decltype(&ca_context_play_full) ContextPlay;
  decltype(&ca_context_destroy) ContextDestroy;
  decltype(&ca_proplist_create) ProplistCreate;
  decltype(&ca_proplist_sets) ProplistSets;
  decltype(&ca_proplist_destroy) ProplistDestroy;
};

// Loads libcanberra once, on the first call from any thread, and keeps it
// loaded. nullptr where it or one of the calls cannot be found.
const CanberraCalls* LoadCanberra();

}  // namespace talvex
