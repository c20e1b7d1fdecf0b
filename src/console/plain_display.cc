#include "console/plain_display.h"

#include "console/glyphs.h"

namespace krsx {
namespace {

// Long runs that never wait for input still reach the log in pieces of this size.
constexpr std::size_t kFlushSize = 16 * 1024;

}  // namespace

void PlainDisplay::printed(std::string_view sjis) {
  if (sjis.empty()) return;
  buffer_ += visible_utf8(sjis);
  line_open_ = true;
  if (buffer_.size() >= kFlushSize) flush();
}

void PlainDisplay::line_ended() {
  buffer_ += '\n';
  line_open_ = false;
}

void PlainDisplay::cursor_moved() {
  if (line_open_) line_ended();
}

void PlainDisplay::refresh(const TextPlane&, const GraphicsPlane&, bool waiting) {
  if (waiting) flush();
}

void PlainDisplay::close(const TextPlane&, const GraphicsPlane&) {
  // The shell's prompt, or a message on standard error, starts on a line of its own.
  if (line_open_) line_ended();
  flush();
}

void PlainDisplay::flush() {
  out_.write_all(buffer_);
  buffer_.clear();
}

}  // namespace krsx
