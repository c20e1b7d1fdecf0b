// A transcript of the run for a pipe or a log: the UTF-8 of everything printed and echoed, one
// transcript line per screen line. A cursor move or a clear starts a new line when the current one
// holds text. Nothing of the screen layout is kept. Control bytes appear in caret form ("^C").
// Output is buffered and written when the program waits for input and at close.
#pragma once

#include <string>
#include <string_view>

#include "console/display.h"
#include "console/fd_writer.h"

namespace krsx {

class PlainDisplay : public Display {
 public:
  explicit PlainDisplay(int fd) : out_(fd) {}
  ~PlainDisplay() override { flush(); }

  void printed(std::string_view sjis) override;
  void line_ended() override;
  void cursor_moved() override;
  void refresh(const TextPlane& text, const GraphicsPlane& graphics, bool waiting) override;
  void close(const TextPlane& text, const GraphicsPlane& graphics) override;

 private:
  void flush();

  FdWriter out_;
  std::string buffer_;
  bool line_open_ = false;
};

}  // namespace krsx
