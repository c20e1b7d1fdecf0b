// Keyboards for tests: whole answer lines or single keys from a list, as a pipe or a raw
// terminal would give them; after the list, the end of input.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/keyboard.h"

namespace krsx {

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
