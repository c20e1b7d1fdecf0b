// Where keys come from. Pipes and scripts give whole answer lines; a raw terminal gives single
// keys, which the console edits into lines with echo.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace krsx {

// The code a key poll returns for the down-arrow key (the old machine's cursor-down code).
inline constexpr char kDownArrowCode = 0x1f;

struct Key {
  enum class Kind {
    none,        // nothing waiting (non-blocking read only)
    character,   // bytes: one Shift-JIS character
    unmappable,  // a typed character that Shift-JIS cannot hold
    enter,
    backspace,
    down_arrow,
    left_arrow,  // at a prompt: moves the cursor within the answer
    right_arrow,
    erase_answer,  // Ctrl-U: the answer typed so far goes
    interrupt,     // Ctrl-C
    end_of_input,  // the terminal went away
  };
  Kind kind = Kind::none;
  std::string bytes;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when answers arrive as whole lines (pipe, script) rather than as single keys.
  virtual bool gives_lines() const = 0;
  // Line keyboards: the next line without its line end; nullopt at the end of input.
  virtual std::optional<std::string> read_line() { return std::nullopt; }
  // True when the next read_line() returns at once with what was typed ahead, so that nobody
  // waits at it (the console then leaves what it does for a person waiting to a later wait).
  virtual bool line_typed_ahead() const { return false; }
  // What the console is about to wait for with read_key(true): a key of a line being typed, or
  // one key alone. A front end that tells its user that the program waits (the page) keeps it.
  enum class Wait { line, key };
  virtual void awaiting(Wait what) { (void)what; }
  // Key keyboards: the next key, waiting for it when wait is set.
  virtual Key read_key(bool wait) {
    (void)wait;
    return Key{Key::Kind::end_of_input, {}};
  }
};

}  // namespace krsx
