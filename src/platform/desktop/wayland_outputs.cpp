#include <wayland-client.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/desktop/wayland_outputs.h"

// Qt's Wayland plugin reads the outputs only once it has been chosen; the
// choice between it and XWayland needs them before, so they are read here
// with libwayland-client, on a connection of their own that is closed at once.

namespace talvex {

namespace {

// The outputs as they are announced, and their proxies, which end with them.
struct Outputs {
  std::vector<std::unique_ptr<WaylandOutput>> Read;
  std::vector<std::unique_ptr<wl_output, decltype(&wl_output_destroy)>> Proxies;
};

void OutputGeometry(void* /*data*/, wl_output* /*output*/, int32_t /*x*/, int32_t /*y*/,
                    int32_t /*physicalWidth*/, int32_t /*physicalHeight*/, int32_t /*subpixel*/,
                    const char* /*make*/, const char* /*model*/, int32_t /*transform*/) {}

void OutputMode(void* data, wl_output* /*output*/, uint32_t flags, int32_t width, int32_t height,
                int32_t /*refresh*/) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
    static_cast<WaylandOutput*>(data)->Mode = {.Width = width, .Height = height};
  }
}

void OutputDone(void* /*data*/, wl_output* /*output*/) {}

void OutputScale(void* data, wl_output* /*output*/, int32_t factor) {
  static_cast<WaylandOutput*>(data)->Scale = factor;
}

constexpr wl_output_listener OutputListener{.geometry = OutputGeometry,
                                            .mode = OutputMode,
                                            .done = OutputDone,
                                            .scale = OutputScale,
                                            .name = nullptr,
                                            .description = nullptr};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
  if (std::string_view(interface) != wl_output_interface.name || version < 2) return;
  auto& outputs = *static_cast<Outputs*>(data);
  // Version 2 is the first with the scale; the later ones add only names.
  auto* proxy = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
  outputs.Proxies.emplace_back(proxy, &wl_output_destroy);
  outputs.Read.push_back(std::make_unique<WaylandOutput>());
  wl_output_add_listener(proxy, &OutputListener, outputs.Read.back().get());
}

void GlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

constexpr wl_registry_listener RegistryListener{.global = Global, .global_remove = GlobalRemove};

}  // namespace

std::vector<WaylandOutput> ReadWaylandOutputs() {
  const std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(
      wl_display_connect(nullptr), &wl_display_disconnect);
  if (display == nullptr) return {};
  Outputs outputs;
  {
    const std::unique_ptr<wl_registry, decltype(&wl_registry_destroy)> registry(
        wl_display_get_registry(display.get()), &wl_registry_destroy);
    wl_registry_add_listener(registry.get(), &RegistryListener, &outputs);
    // The first round trip announces the outputs, the second their modes and scales.
    if (wl_display_roundtrip(display.get()) < 0 || wl_display_roundtrip(display.get()) < 0) {
      return {};
    }
  }
  std::vector<WaylandOutput> read(outputs.Read.size());
  std::ranges::transform(outputs.Read, read.begin(), [](const auto& output) { return *output; });
  return read;
}

}  // namespace talvex
