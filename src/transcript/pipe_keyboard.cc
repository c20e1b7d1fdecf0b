#include "transcript/pipe_keyboard.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "console/program_end.h"
#include "console/signals.h"
#include "console/sjis.h"
#include "terminal/terminal.h"
#include "console/utf8_split.h"

namespace krsx {

std::optional<std::string> PipeKeyboard::read_line() {
  for (;;) {
    std::size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return typed_utf8_to_sjis(line);
    }
    if (!fill()) break;
  }
  // A terminal's input ended without Enter: the cursor stands behind the prompt or the answer.
  if (::isatty(fd_)) Terminal::instance().note_line_left_open();
  if (buffer_.empty()) return std::nullopt;
  std::string line;
  line.swap(buffer_);
  return typed_utf8_to_sjis(line);
}

bool PipeKeyboard::fill() {
  if (ended_) return false;
  char chunk[4096];
  for (;;) {
    // The wait sees a signal that came while the prompt was shown; read() alone would not.
    if (wait_for_input(fd_, -1, /*wake_on_resize=*/false) < 0 && errno == EINTR) continue;
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) {
      throw_if_signalled();
      continue;
    }
    // End of input; a read error ends the input too.
    ended_ = true;
    return false;
  }
}

std::string typed_utf8_to_sjis(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length = utf8_sequence_length(utf8.substr(i));
    if (length == 0) {
      out += utf8[i++];
      continue;
    }
    std::string_view character = utf8.substr(i, length);
    auto sjis =
        length == 1 ? std::optional<std::string>(std::string(character)) : utf8_to_sjis(character);
    out += sjis ? *sjis : std::string(character);
    i += length;
  }
  return out;
}

}  // namespace krsx
