#include "terminal/plain_display.h"

#include "terminal/glyphs.h"

namespace krsx {
namespace {

// Long runs that never wait for input still reach the log in pieces of this size.
constexpr std::size_t kFlushSize = 16 * 1024;

}  // namespace

void PlainDisplay::printed(std::string_view sjis) {
  if (sjis.empty()) return;
  take_typed_line_end();
  current_ += visible_utf8(sjis);
  line_open_ = true;
}

void PlainDisplay::echoed(std::string_view sjis) {
  if (!waited_) printed(sjis);
}

void PlainDisplay::take_typed_line_end() {
  if (!waited_) return;
  waited_ = false;
  // The line as the terminal shows it is finished; only the buffer's bookkeeping is left.
  last_line_ = current_.substr(0, current_.find_last_not_of(' ') + 1);
  current_.clear();
  current_written_ = 0;
  line_open_ = false;
  line_positioned_ = false;
}

void PlainDisplay::line_ended() {
  if (waited_) {
    take_typed_line_end();
    return;
  }
  std::string text = current_.substr(0, current_.find_last_not_of(' ') + 1);
  bool wipe_or_repeat = line_positioned_ && current_written_ == 0 && (text.empty() || text == last_line_);
  if (!wipe_or_repeat) {
    if (text.size() > current_written_) buffer_.append(text, current_written_);
    buffer_ += '\n';
    last_line_ = text;
  }
  current_.clear();
  current_written_ = 0;
  line_open_ = false;
  line_positioned_ = false;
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
