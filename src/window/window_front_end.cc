/*
 * Opens one SDL window and builds both halves of a front end on it. A failed open returns its
 * error before either half exists.
 */
#include "window/window_front_end.h"

#include <memory>

#include "window/window_display.h"
#include "window/window_keyboard.h"

namespace krsx {

Result<FrontEnd> make_window_front_end(const WindowOptions& options, bool captions) {
  Result<std::unique_ptr<SdlWindow>> opened = SdlWindow::open(options);
  if (!opened) return opened.error();
  // The keyboard keeps its own share, so the window stays open even if the display goes first.
  std::shared_ptr<SdlWindow> window = std::move(*opened);
  FrontEnd front_end;
  front_end.display = std::make_unique<WindowDisplay>(window, BitmapFont::standard(), captions);
  front_end.keyboard = std::make_unique<WindowKeyboard>(window);
  return front_end;
}

Result<FrontEnd> open_program_window(const char* program_name, bool captions) {
  WindowOptions options;
  options.title = program_name;
  return make_window_front_end(options, captions);
}

}  // namespace krsx
