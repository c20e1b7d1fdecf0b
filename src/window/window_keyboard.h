// Single keys from the window (see window_keys.h for what each event means). A wait for a key
// also redraws the window when it is uncovered or resized, and gives way to a signal from the
// launching terminal so that the console can end the run.
#pragma once

#include <memory>

#include "console/keyboard.h"
#include "window/sdl_window.h"

namespace krsx {

class WindowKeyboard : public Keyboard {
 public:
  explicit WindowKeyboard(std::shared_ptr<SdlWindow> window) : window_(std::move(window)) {}
  bool gives_lines() const override { return false; }
  Key read_key(bool wait) override;

 private:
  std::shared_ptr<SdlWindow> window_;
};

}  // namespace krsx
