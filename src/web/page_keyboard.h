// The page's keyboard: keys that the page's key handlers and krsx.type() put in a queue, taken
// by the dialogue one at a time. A wait for a key with none queued gives the browser its turn
// (the dialogue is suspended, not blocking the page) until a key comes or Ctrl-C is noted, and
// tells the page that the program waits and for what ("line" or "key"), so that a script types
// an answer only once the program waits for it: the course maker drops keys typed ahead.
#pragma once

#include <deque>
#include <functional>
#include <string_view>

#include "console/keyboard.h"

namespace krsx::web {

// "line", "key" or "running", as the page's scripting interface reports it.
const char* wait_name(Keyboard::Wait what);

// The keys of a typed text: "\n" (or "\r") is Enter, "\b" Backspace, every other character its
// Shift-JIS bytes, or an unmappable key when Shift-JIS has no form for it.
std::deque<Key> keys_of_text(std::string_view utf8);

class PageKeyboard : public Keyboard {
 public:
  // waiting_changed is called with "line" or "key" when a wait begins, "running" when it ends;
  // give_turn suspends the dialogue for a moment and lets the page run.
  PageKeyboard(std::function<void(const char*)> waiting_changed, std::function<void()> give_turn);

  bool gives_lines() const override { return false; }
  void awaiting(Wait what) override { next_wait_ = what; }
  Key read_key(bool wait) override;

  void push(std::deque<Key> keys);
  // Forgets the keys of a run that has ended.
  void clear() { keys_.clear(); }
  // Whether keys are queued that the program has not taken.
  bool has_keys() const { return !keys_.empty(); }

 private:
  std::function<void(const char*)> waiting_changed_;
  std::function<void()> give_turn_;
  std::deque<Key> keys_;
  Wait next_wait_ = Wait::key;
};

}  // namespace krsx::web
