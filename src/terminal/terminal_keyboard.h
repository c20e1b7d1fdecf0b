// Single keys from a terminal in raw mode (see Terminal). Typed UTF-8 comes as one Shift-JIS
// character per key, or as unmappable when Shift-JIS has no form for it (or the bytes are no
// UTF-8); CR or LF is Enter (a CR LF pair counts once), DEL and BS are Backspace, ESC [ B and
// ESC O B (with or without modifiers) the down arrow, C and D the right and left ones, 0x15
// Ctrl-U, 0x03 Ctrl-C, and the end of input or a
// hang-up end_of_input. Other control bytes and escape sequences are swallowed, also the string
// replies (APC, DCS, OSC, up to their ST or BEL) of a terminal that answers a query late. Tab
// and whatever else the display keeps for itself (ResizeWatch::front_end_keeps: the magnified view,
// keys typed while the terminal is too small) never reach the dialogue. A wait that a
// signal interrupts ends the run when the signal does (throw_if_signalled), and otherwise lets the
// display catch up (ResizeWatch::woke) and goes on. The terminal's modes are given back at
// destruction.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "terminal/resize_watch.h"

namespace krsx {

// Splits the bytes a terminal sends into keys. A key cut short at the end of what has arrived
// waits for the rest, unless the caller says no more is coming soon (final).
class KeyDecoder {
 public:
  void add(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole key, swallowing what is no key; nullopt when nothing (whole) is left.
  std::optional<Key> next(bool final);
  // True while the start of a key is waiting for its rest.
  bool holds_partial() const { return !buffer_.empty(); }

 private:
  // Bytes that the key at the front takes; 0 when it is still cut short.
  std::size_t escape_length(bool final) const;
  std::size_t utf8_length(bool final) const;
  std::optional<Key> take(std::size_t length, Key key);

  std::string buffer_;
  bool after_cr_ = false;
};

class TerminalKeyboard : public Keyboard {
 public:
  // The resize watch is the display's on the same terminal, which a wait interrupted by a
  // change of size wakes; none when no display watches.
  explicit TerminalKeyboard(int fd, std::shared_ptr<ResizeWatch> resize = nullptr);
  ~TerminalKeyboard() override;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  bool gives_lines() const override { return false; }
  Key read_key(bool wait) override;
  // Bytes read from the terminal by someone else before the keyboard got them (the graphics
  // probe), to be taken as typed before anything that comes later.
  void take_typed(std::string_view bytes) { decoder_.add(bytes); }

 private:
  // Waits up to timeout_ms (-1: for ever) for input and reads what is there; false when nothing
  // came (in time, or because the wait was interrupted, or because the input has ended).
  bool fill(int timeout_ms);
  // True for a key that the display keeps for itself (see Terminal::set_key_hook).
  bool kept(const Key& key) const;

  int fd_;
  // The terminal opened once more, non-blocking, for the reads: Ctrl-C empties the input that a
  // wait has just seen, so a blocking read after the wait could sleep with the interrupt already
  // taken. -1 where it cannot be opened; fd_ is read then.
  int read_fd_ = -1;
  std::shared_ptr<ResizeWatch> resize_;
  KeyDecoder decoder_;
  bool ended_ = false;
};

}  // namespace krsx
