#include "transcript/plain_display.h"

#include <cerrno>
#include <cstring>

#include "captions/captions.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "console/sjis.h"
#include "terminal/cells/glyphs.h"

namespace krsx {
namespace {

// Long runs that never wait for input still reach the log in pieces of this size.
constexpr std::size_t kFlushSize = 16 * 1024;

}  // namespace

std::string_view without_count(std::string_view line);

// Printing converts nothing yet, except a print that ends in a byte that could start a two-byte
// character: each print is converted on its own, so such a byte must not pair with the first
// byte of the next print, and the line so far is converted at once.
void PlainDisplay::printed(std::string_view sjis) {
  if (sjis.empty()) return;
  const auto last = static_cast<std::uint8_t>(sjis.back());
  const bool ends_in_lead = last >= 0x81 && is_sjis_lead(last);
  const bool unchanged = !ends_in_lead && left_out_with({}) && left_out_with(sjis);
  if (!unchanged) before_visible_change();
  take_typed_line_end();
  raw_ += sjis;
  if (ends_in_lead) convert_pending();
  line_open_ = true;
}

// The dialogue wipes rows with blanks and writes labels again at the place where they stand: a
// whole line written at a place, blank or the bytes of the last line again, is left out, so its
// print and its end would change nothing but start the next line (printed() and line_ended()
// come to the same under these conditions).
void PlainDisplay::printed_line(std::string_view sjis) {
  const bool left_out = !waited_ && line_positioned_ && !line_open_ && current_written_ == 0 &&
                        converted_ == 0 &&
                        (sjis.find_first_not_of(' ') == std::string_view::npos ||
                         (last_raw_whole_ && sjis == last_raw_));
  last_line_left_out_ = left_out;
  if (left_out) {
    start_line();
    return;
  }
  printed(sjis);
  line_ended();
}

void PlainDisplay::echoed(std::string_view sjis) {
  if (!waited_) printed(sjis);
}

// A run that ends now writes the open line as line_ended() would; this is the part of its rules
// that needs no conversion: a positioned line, none of it written yet, that is blank or the bytes
// of the last line again. Anything else counts as shown.
bool PlainDisplay::left_out_with(std::string_view more) const {
  if (waited_) return false;
  if (!line_open_ && more.empty()) return true;
  if (!line_positioned_ || current_written_ != 0 || converted_ != 0) return false;
  const bool blank = raw_.find_first_not_of(' ') == std::string::npos &&
                     more.find_first_not_of(' ') == std::string_view::npos;
  if (blank) return true;
  return last_raw_whole_ && raw_.size() + more.size() == last_raw_.size() &&
         std::string_view(last_raw_).substr(0, raw_.size()) == raw_ &&
         std::string_view(last_raw_).substr(raw_.size()) == more;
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
  place_row_ = place_column_ = 0;
}

void PlainDisplay::take_typed_line_end() {
  if (!waited_) return;
  waited_ = false;
  // The line as the terminal shows it is finished; only the buffer's bookkeeping is left.
  convert_pending();
  last_line_ = current_.substr(0, current_.find_last_not_of(' ') + 1);
  last_raw_whole_ = false;
  append_captions(last_line_);
  start_line();
}

void PlainDisplay::line_ended() {
  // An open line ends as it would at the run's end; only an empty one adds what would not be.
  if (!line_open_ && !left_out_with({" ", 1})) before_visible_change();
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
  bool wipe_or_repeat =
      line_positioned_ && current_written_ == 0 && (text.empty() || text == last_line_);
  if (!wipe_or_repeat) {
    if (line_positioned_ && current_written_ == 0 && place_row_ > 0) {
      hold(text);
    } else {
      release();
      if (text.size() > current_written_) buffer_.append(text.substr(current_written_));
      buffer_ += '\n';
      append_captions(text);
    }
    last_line_ = text;
    last_raw_.swap(raw_);
    last_raw_whole_ = whole;
  }
  start_line();
  if (buffer_.size() >= kFlushSize) {
    // A transcript that cannot be written ends the run here, so a write of the files that would
    // have failed before this goes out first and is the failure reported.
    before_visible_change();
    flush();
    end_if_unwritable();
  }
}

void PlainDisplay::cursor_moved() {
  if (waited_) before_visible_change();
  take_typed_line_end();
  if (line_open_) line_ended();
  line_positioned_ = true;
  place_row_ = place_column_ = 0;
}

void PlainDisplay::cursor_placed(int row, int column) {
  cursor_moved();
  place_row_ = row;
  place_column_ = column;
}

// A counter: the line without the number at its end (and the blanks around it).
std::string_view without_count(std::string_view line) {
  std::size_t end = line.find_last_not_of(" 0123456789");
  return line.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

void PlainDisplay::hold(std::string_view text) {
  const bool counter_update = holding_ && held_row_ == place_row_ &&
                              held_column_ == place_column_ &&
                              without_count(held_) == without_count(text);
  if (!counter_update) release();
  held_ = text;
  held_row_ = place_row_;
  held_column_ = place_column_;
  holding_ = true;
}

void PlainDisplay::release() {
  if (!holding_) return;
  buffer_ += held_;
  buffer_ += '\n';
  holding_ = false;
  append_captions(held_);
}

void PlainDisplay::append_captions(std::string_view line) {
  if (!captions_) return;
  for (const std::string& caption : captions::line_captions(line)) {
    buffer_ += captions::kTranscriptMark;
    buffer_ += caption;
    buffer_ += '\n';
  }
}

void PlainDisplay::refresh(const TextPlane&, const GraphicsPlane&, bool waiting) {
  if (!waiting) return;
  before_visible_change();
  flush_current();
  flush();
  end_if_unwritable();
  if (typing_here_) waited_ = true;
}

// A prompt is shown whole, its closing blank included, while the program waits for the answer.
void PlainDisplay::flush_current() {
  release();
  convert_pending();
  buffer_.append(current_, current_written_);
  current_written_ = current_.size();
}

void PlainDisplay::close(const TextPlane&, const GraphicsPlane&) {
  // The shell's prompt, or a message on standard error, starts on a line of its own.
  take_typed_line_end();
  if (line_open_) line_ended();
  release();
  flush();
  end_if_unwritable();
}

void PlainDisplay::flush() {
  out_.write_all(buffer_);
  buffer_.clear();
}

void PlainDisplay::end_if_unwritable() {
  if (!out_.broken() || ended_) return;
  ended_ = true;  // once: the end unwinds through the display again
  if (out_.error() == EPIPE) end_program(kStatusBrokenPipe);
  fail(std::string("standard output: cannot write: ") + std::strerror(out_.error()));
}

}  // namespace krsx
