// Answers as whole lines from a pipe, a file, or a terminal left in its own line mode (which
// echoes and edits the answer, and ends it at Enter). A line
// ends at LF; a CR just before the LF is dropped; a last line without LF still counts. The bytes
// are taken as UTF-8 and converted to Shift-JIS character by character; bytes that are not valid
// UTF-8, and characters that Shift-JIS cannot hold, are passed on as they are. It reads with
// ::read into its own buffer rather than through stdio, so that a signal interrupts a wait and
// ends the run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/keyboard.h"

namespace krsx {

class PipeKeyboard : public Keyboard {
 public:
  explicit PipeKeyboard(int fd) : fd_(fd) {}
  bool gives_lines() const override { return true; }
  // The next line in Shift-JIS without its line end; nullopt at the end of input.
  std::optional<std::string> read_line() override;
  // A whole line is in the buffer already.
  bool line_typed_ahead() const override { return buffer_.find('\n') != std::string::npos; }

 private:
  // Reads more into the buffer; false at the end of input.
  bool fill();

  int fd_;
  std::string buffer_;
  bool ended_ = false;
};

// UTF-8 to Shift-JIS for typed text, character by character: what has no Shift-JIS form, or is
// no valid UTF-8, stays as it is.
std::string typed_utf8_to_sjis(std::string_view utf8);

}  // namespace krsx
