#include "terminal/terminal_keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "console/program_end.h"
#include "console/signals.h"
#include "console/sjis.h"
#include "terminal/terminal.h"
#include "console/utf8_split.h"

namespace krsx {
namespace {

constexpr char kEscape = 0x1b;
constexpr char kTab = 0x09;
constexpr char kCtrlU = 0x15;
// How long the rest of an escape sequence or of a UTF-8 character may take to arrive.
constexpr int kSequenceGapMs = 50;

bool is_continuation(char byte) { return (static_cast<std::uint8_t>(byte) & 0xC0) == 0x80; }

}  // namespace

std::optional<Key> KeyDecoder::next(bool final) {
  while (!buffer_.empty()) {
    auto byte = static_cast<std::uint8_t>(buffer_[0]);
    bool was_after_cr = after_cr_;
    after_cr_ = false;
    if (byte == '\r') {
      after_cr_ = true;
      return take(1, Key{Key::Kind::enter, {}});
    }
    if (byte == '\n') {
      buffer_.erase(0, 1);
      if (was_after_cr) continue;
      return Key{Key::Kind::enter, {}};
    }
    if (byte == 0x7F || byte == 0x08) return take(1, Key{Key::Kind::backspace, {}});
    if (byte == 0x03) return take(1, Key{Key::Kind::interrupt, {}});
    if (byte == kCtrlU) return take(1, Key{Key::Kind::erase_answer, {}});
    if (byte == kTab) return take(1, Key{Key::Kind::character, "\t"});
    if (byte == kEscape) {
      std::size_t length = escape_length(final);
      if (length == 0) return std::nullopt;
      // ESC [ x, ESC [ 1 ; m x (with modifiers) and ESC O x: the cursor keys.
      const bool cursor_key =
          length >= 3 && (buffer_[1] == '[' || (buffer_[1] == 'O' && length == 3));
      const char last = buffer_[length - 1];
      if (cursor_key && last == 'B') return take(length, Key{Key::Kind::down_arrow, {}});
      if (cursor_key && last == 'D') return take(length, Key{Key::Kind::left_arrow, {}});
      if (cursor_key && last == 'C') return take(length, Key{Key::Kind::right_arrow, {}});
      buffer_.erase(0, length);
      continue;
    }
    if (byte < 0x20) {
      buffer_.erase(0, 1);
      continue;
    }
    std::size_t length = utf8_length(final);
    if (length == 0) return std::nullopt;
    std::string typed = buffer_.substr(0, length);
    if (utf8_sequence_length(typed) != length)
      return take(length, Key{Key::Kind::unmappable, typed});
    auto sjis_bytes = utf8_to_sjis(typed);
    if (!sjis_bytes || sjis_bytes->empty()) return take(length, Key{Key::Kind::unmappable, typed});
    return take(length, Key{Key::Kind::character, *sjis_bytes});
  }
  return std::nullopt;
}

std::optional<Key> KeyDecoder::take(std::size_t length, Key key) {
  buffer_.erase(0, length);
  return key;
}

// ESC [ parameters intermediates final, ESC O x, a string (ESC _, P, ], X or ^ up to ST, or BEL
// for OSC), ESC x (Alt and a key), or ESC alone.
std::size_t KeyDecoder::escape_length(bool final) const {
  if (buffer_.size() < 2) return final ? 1 : 0;
  char kind = buffer_[1];
  if (kind == '_' || kind == 'P' || kind == ']' || kind == 'X' || kind == '^') {
    for (std::size_t i = 2; i < buffer_.size(); ++i) {
      if (buffer_[i] == '\a' && kind == ']') return i + 1;
      if (buffer_[i] == kEscape && i + 1 < buffer_.size() && buffer_[i + 1] == '\\') return i + 2;
    }
    return final ? buffer_.size() : 0;
  }
  if (kind == '[') {
    for (std::size_t i = 2; i < buffer_.size(); ++i) {
      auto byte = static_cast<std::uint8_t>(buffer_[i]);
      if (byte >= 0x40 && byte <= 0x7E) return i + 1;
      if (byte < 0x20 || byte > 0x3F) return i;  // broken off: swallow what came so far
    }
    return final ? buffer_.size() : 0;
  }
  if (kind == 'O') {
    if (buffer_.size() < 3) return final ? 2 : 0;
    return 3;
  }
  if (kind > 0x20 && kind < 0x7F) return 2;
  return 1;
}

// The lead byte and the continuation bytes that follow it, up to the length it announces.
std::size_t KeyDecoder::utf8_length(bool final) const {
  std::size_t announced = utf8_announced_length(static_cast<std::uint8_t>(buffer_[0]));
  if (announced == 0) return 1;
  std::size_t length = 1;
  while (length < announced && length < buffer_.size() && is_continuation(buffer_[length]))
    ++length;
  if (length < announced && length == buffer_.size() && !final) return 0;
  return length;
}

TerminalKeyboard::TerminalKeyboard(int fd, std::shared_ptr<ResizeWatch> resize)
    : fd_(fd), read_fd_(open_nonblocking_copy(fd)), resize_(std::move(resize)) {
  Terminal::instance().enter_raw(fd);
}

TerminalKeyboard::~TerminalKeyboard() {
  Terminal::instance().restore();
  if (read_fd_ >= 0) ::close(read_fd_);
}

// Tab is the front end's own key (the magnified view); the dialogue never gets it.
bool TerminalKeyboard::kept(const Key& key) const {
  if (resize_ && resize_->front_end_keeps(key)) return true;
  return key.kind == Key::Kind::character && key.bytes == "\t";
}

Key TerminalKeyboard::read_key(bool wait) {
  for (;;) {
    if (auto key = decoder_.next(false)) {
      if (kept(*key)) continue;
      return *key;
    }
    if (decoder_.holds_partial()) {
      if (!fill(kSequenceGapMs)) {
        auto key = decoder_.next(true);
        if (key && !kept(*key)) return *key;
      }
      continue;
    }
    if (ended_) return Key{Key::Kind::end_of_input, {}};
    bool got = fill(wait ? -1 : 0);
    if (!got && !wait && !ended_) return Key{Key::Kind::none, {}};
  }
}

bool TerminalKeyboard::fill(int timeout_ms) {
  if (ended_) return false;
  int count = wait_for_input(fd_, timeout_ms, /*wake_on_resize=*/true);
  if (count < 0 && errno == EINTR) {
    throw_if_signalled();
    if (resize_) resize_->woke();
    return false;
  }
  if (count <= 0) return false;
  char chunk[256];
  for (;;) {
    ssize_t n = ::read(read_fd_ >= 0 ? read_fd_ : fd_, chunk, sizeof chunk);
    if (n > 0) {
      decoder_.add(std::string_view(chunk, static_cast<std::size_t>(n)));
      return true;
    }
    if (n < 0 && errno == EINTR) {
      throw_if_signalled();
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    ended_ = true;  // end of file, or EIO after a hang-up
    return false;
  }
}

}  // namespace krsx
