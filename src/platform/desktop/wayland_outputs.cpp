#include <wayland-client.h>

#include <memory>

#include "platform/desktop/output_pixels.h"

// Qt's Wayland plugin reads the outputs only once it has been chosen; the
// choice between it and XWayland needs them before, so they are read here
// with libwayland-client, on a connection of their own that is closed at once.

namespace talvex {

namespace {

struct Output {
  WaylandOutput Read;
  std::unique_ptr<wl_output, decltype(&wl_output_destroy)> Proxy{nullptr, &wl_output_destroy};
};

void OutputGeometry(void* /*data*/, wl_output* /*output*/, int32_t /*x*/, int32_t /*y*/,
                    int32_t /*physicalWidth*/, int32_t /*physicalHeight*/, int32_t /*subpixel*/,
                    const char* /*make*/, const char* /*model*/, int32_t /*transform*/) {}

void OutputMode(void* data, wl_output* /*output*/, uint32_t flags, int32_t width, int32_t height,
                int32_t /*refresh*/) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
    static_cast<Output*>(data)->Read.Mode = {.Width = width, .Height = height};
  }
}

void OutputDone(void* /*data*/, wl_output* /*output*/) {}

void OutputScale(void* data, wl_output* /*output*/, int32_t factor) {
  static_cast<Output*>(data)->Read.Scale = factor;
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
  auto& outputs = *static_cast<std::vector<std::unique_ptr<Output>>*>(data);
  auto output = std::make_unique<Output>();
  // Version 2 is the first with the scale; the later ones add only names.
  output->Proxy.reset(
      static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2)));
  wl_output_add_listener(output->Proxy.get(), &OutputListener, output.get());
  outputs.push_back(std::move(output));
}

void GlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

constexpr wl_registry_listener RegistryListener{.global = Global, .global_remove = GlobalRemove};

}  // namespace

std::vector<WaylandOutput> ReadWaylandOutputs() {
  const std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(
      wl_display_connect(nullptr), &wl_display_disconnect);
  if (display == nullptr) return {};
  std::vector<std::unique_ptr<Output>> outputs;
  {
    const std::unique_ptr<wl_registry, decltype(&wl_registry_destroy)> registry(
        wl_display_get_registry(display.get()), &wl_registry_destroy);
    wl_registry_add_listener(registry.get(), &RegistryListener, &outputs);
    // The first round trip announces the outputs, the second their modes and scales.
    if (wl_display_roundtrip(display.get()) < 0 || wl_display_roundtrip(display.get()) < 0) {
      return {};
    }
  }
  std::vector<WaylandOutput> read;
  for (const auto& output : outputs) read.push_back(output->Read);
  return read;
}

}  // namespace talvex
