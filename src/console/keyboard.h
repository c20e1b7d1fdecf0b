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
    none,          // nothing waiting (non-blocking read only)
    character,     // bytes: one Shift-JIS character
    unmappable,    // a typed character that Shift-JIS cannot hold
    enter,
    backspace,
    down_arrow,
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

// Answers from a list, for tests: each line read takes the next entry.
class ScriptedLineKeyboard : public Keyboard {
 public:
  explicit ScriptedLineKeyboard(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool gives_lines() const override { return true; }
  std::optional<std::string> read_line() override {
    if (next_ >= lines_.size()) return std::nullopt;
    return lines_[next_++];
  }
  std::size_t consumed() const { return next_; }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

// Keys from a list, for tests of the line editor; after the list, the end of input.
class ScriptedKeyKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyKeyboard(std::vector<Key> keys) : keys_(std::move(keys)) {}
  bool gives_lines() const override { return false; }
  Key read_key(bool wait) override {
    if (next_ < keys_.size()) return keys_[next_++];
    return Key{wait ? Key::Kind::end_of_input : Key::Kind::none, {}};
  }

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
};

}  // namespace krsx
