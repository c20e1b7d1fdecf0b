#include "window/window_front_end.h"

#include <memory>

#include "window/window_display.h"
#include "window/window_keyboard.h"

namespace krsx {

std::optional<FrontEnd> make_window_front_end(const WindowOptions& options, std::string& error) {
  std::shared_ptr<SdlWindow> window = SdlWindow::open(options, error);
  if (!window) return std::nullopt;
  FrontEnd front_end;
  front_end.display = std::make_unique<WindowDisplay>(window);
  front_end.keyboard = std::make_unique<WindowKeyboard>(window);
  return front_end;
}

std::optional<FrontEnd> open_program_window(const char* program_name, std::string& error) {
  WindowOptions options;
  options.title = program_name;
  return make_window_front_end(options, error);
}

}  // namespace krsx
