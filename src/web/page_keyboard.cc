/*
 * Turns typed UTF-8 into keys and hands them out in the order typed. keys_of_text() splits the
 * text, push() appends to the queue and read_key() takes from its front. The queue can grow in the
 * middle of a read, because give_turn_ lets the page run and push.
 */
#include "web/page_keyboard.h"

#include <string>

#include "console/signals.h"
#include "console/sjis.h"
#include "console/utf8_split.h"

namespace krsx::web {

const char* wait_name(Keyboard::Wait what) { return what == Keyboard::Wait::line ? "line" : "key"; }

std::deque<Key> keys_of_text(std::string_view utf8) {
  std::deque<Key> keys;
  while (!utf8.empty()) {
    std::size_t length = utf8_sequence_length(utf8);
    // A length of 0 would remove nothing, and the loop would never end.
    if (length == 0) length = 1;  // a broken byte types as nothing Shift-JIS can hold
    std::string_view character = utf8.substr(0, length);
    utf8.remove_prefix(length);
    // Each is taken alone, so "\r\n" gives two Enters.
    if (character == "\n" || character == "\r") {
      keys.push_back({Key::Kind::enter, {}});
    } else if (character == "\b") {
      keys.push_back({Key::Kind::backspace, {}});
    } else if (auto bytes = utf8_to_sjis(character); bytes && !bytes->empty()) {
      keys.push_back({Key::Kind::character, *bytes});
    } else {
      keys.push_back({Key::Kind::unmappable, {}});
    }
  }
  return keys;
}

PageKeyboard::PageKeyboard(std::function<void(const char*)> waiting_changed,
                           std::function<void()> give_turn)
    : waiting_changed_(std::move(waiting_changed)), give_turn_(std::move(give_turn)) {}

Key PageKeyboard::read_key(bool wait) {
  if (keys_.empty() && wait) {
    waiting_changed_(wait_name(next_wait_));
    while (keys_.empty() && !signal_pending()) give_turn_();
    waiting_changed_("running");
  }
  // An announced kind holds for one read, even one that found a key queued or got none.
  next_wait_ = Wait::key;
  if (keys_.empty()) return {};
  Key key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void PageKeyboard::push(std::deque<Key> keys) {
  for (Key& key : keys) keys_.push_back(std::move(key));
}

}  // namespace krsx::web
