#include "transcript/plain_display.h"

#include "console/sjis.h"
#include "terminal/cells/glyphs.h"

namespace krsx {
namespace {

// Long runs that never wait for input still reach the log in pieces of this size.
constexpr std::size_t kFlushSize = 16 * 1024;

}  // namespace

// Printing converts nothing yet, except a print that ends in a byte that could start a two-byte
// character: each print is converted on its own, so such a byte must not pair with the first
// byte of the next print, and the line so far is converted at once.
void PlainDisplay::printed(std::string_view sjis) {
  if (sjis.empty()) return;
  take_typed_line_end();
  raw_ += sjis;
  if (is_sjis_lead(static_cast<std::uint8_t>(sjis.back()))) convert_pending();
  line_open_ = true;
}

void PlainDisplay::echoed(std::string_view sjis) {
  if (!waited_) printed(sjis);
}

void PlainDisplay::convert_pending() {
  append_visible_utf8(current_, std::string_view(raw_).substr(converted_));
  converted_ = raw_.size();
}

void PlainDisplay::start_line() {
  raw_.clear();
  converted_ = 0;
  current_.clear();
  current_written_ = 0;
  line_open_ = false;
  line_positioned_ = false;
}

void PlainDisplay::take_typed_line_end() {
  if (!waited_) return;
  waited_ = false;
  // The line as the terminal shows it is finished; only the buffer's bookkeeping is left.
  convert_pending();
  last_line_ = current_.substr(0, current_.find_last_not_of(' ') + 1);
  last_raw_whole_ = false;
  start_line();
}

void PlainDisplay::line_ended() {
  if (waited_) {
    take_typed_line_end();
    return;
  }
  // Unconverted, the line's UTF-8 is that of raw_ in one piece: a blank raw_ makes a blank line,
  // and the bytes of the last line make the last line again.
  const bool whole = converted_ == 0;
  if (line_positioned_ && current_written_ == 0 && whole) {
    bool blank = raw_.find_first_not_of(' ') == std::string::npos;
    if (blank || (last_raw_whole_ && raw_ == last_raw_)) {
      start_line();
      return;
    }
  }
  convert_pending();
  std::string_view text = std::string_view(current_).substr(0, current_.find_last_not_of(' ') + 1);
  bool wipe_or_repeat = line_positioned_ && current_written_ == 0 && (text.empty() || text == last_line_);
  if (!wipe_or_repeat) {
    if (text.size() > current_written_) buffer_.append(text.substr(current_written_));
    buffer_ += '\n';
    last_line_ = text;
    last_raw_.swap(raw_);
    last_raw_whole_ = whole;
  }
  start_line();
  if (buffer_.size() >= kFlushSize) flush();
}

void PlainDisplay::cursor_moved() {
  take_typed_line_end();
  if (line_open_) line_ended();
  line_positioned_ = true;
}

void PlainDisplay::refresh(const TextPlane&, const GraphicsPlane&, bool waiting) {
  if (!waiting) return;
  flush_current();
  flush();
  if (typing_here_) waited_ = true;
}

// A prompt is shown whole, its closing blank included, while the program waits for the answer.
void PlainDisplay::flush_current() {
  convert_pending();
  buffer_.append(current_, current_written_);
  current_written_ = current_.size();
}

void PlainDisplay::close(const TextPlane&, const GraphicsPlane&) {
  // The shell's prompt, or a message on standard error, starts on a line of its own.
  take_typed_line_end();
  if (line_open_) line_ended();
  flush();
}

void PlainDisplay::flush() {
  out_.write_all(buffer_);
  buffer_.clear();
}

}  // namespace krsx
