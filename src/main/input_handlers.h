#pragma once

#include <cstdint>

namespace talvex {

// The window's handlers, as the event pump delivers input to them.
class InputHandlers {
 public:
  virtual ~InputHandlers() = default;
  virtual void gameimgClick() = 0;
  // Key is a virtual-key code (VK_UP 38, VK_DOWN 40, ...).
  virtual void FormKeyDown(uint16_t Key) = 0;
  // Key is one typed character in the window's code page, Windows-1252.
  virtual void FormKeyPress(char Key) = 0;
  // The user asked to close the window.
  virtual void CloseRequest() = 0;
};

}  // namespace talvex
