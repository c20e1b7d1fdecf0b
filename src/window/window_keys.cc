/*
 * Turns one SDL event into zero or more keys, keeping no state between calls. Characters come from
 * text input events, while Enter, Backspace, arrows and Ctrl combinations come from key presses,
 * so one keystroke that raises both events is not counted twice.
 */
#include "window/window_keys.h"

#include <string_view>

#include "console/sjis.h"
#include "console/utf8_split.h"

namespace krsx {
namespace {

std::vector<Key> keys_from_text(std::string_view utf8) {
  std::vector<Key> keys;
  // Each turn removes at least one byte, so the loop ends even on broken input.
  while (!utf8.empty()) {
    std::size_t length = utf8_sequence_length(utf8);
    // A broken sequence costs one byte and gives one unmappable key, then decoding resumes at the
    // next byte.
    if (length == 0) {
      keys.push_back(Key{Key::Kind::unmappable, {}});
      utf8.remove_prefix(1);
      continue;
    }
    std::string_view one = utf8.substr(0, length);
    utf8.remove_prefix(length);
    auto sjis_bytes = utf8_to_sjis(one);
    // Control characters give no key here, not even an unmappable one; those with a meaning arrive
    // as presses.
    bool control = length == 1 && (static_cast<unsigned char>(one[0]) < 0x20 || one[0] == 0x7F);
    if (control) continue;
    if (sjis_bytes && !sjis_bytes->empty())
      keys.push_back(Key{Key::Kind::character, *sjis_bytes});
    else
      keys.push_back(Key{Key::Kind::unmappable, {}});
  }
  return keys;
}

std::vector<Key> keys_from_press(const SDL_KeyboardEvent& press) {
  bool control = (press.keysym.mod & KMOD_CTRL) != 0;
  switch (press.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return {Key{Key::Kind::enter, {}}};
    case SDLK_BACKSPACE: return {Key{Key::Kind::backspace, {}}};
    case SDLK_DOWN: return {Key{Key::Kind::down_arrow, {}}};
    case SDLK_LEFT: return {Key{Key::Kind::left_arrow, {}}};
    case SDLK_RIGHT: return {Key{Key::Kind::right_arrow, {}}};
    // Without Ctrl the letter also arrives as text, so a key from here would double it.
    case SDLK_c:
      if (control) return {Key{Key::Kind::interrupt, {}}};
      return {};
    case SDLK_u:
      if (control) return {Key{Key::Kind::erase_answer, {}}};
      return {};
    default: return {};
  }
}

}  // namespace

std::vector<Key> keys_from_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_TEXTINPUT: return keys_from_text(event.text.text);
    case SDL_KEYDOWN: return keys_from_press(event.key);
    case SDL_QUIT: return {Key{Key::Kind::interrupt, {}}};
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return {Key{Key::Kind::interrupt, {}}};
      return {};
    default: return {};
  }
}

bool is_screenshot_request(const SDL_Event& event) {
  // SDL sets repeat while a key is held down, so holding F12 asks once.
  return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F12 && event.key.repeat == 0;
}

bool is_captions_toggle(const SDL_Event& event) {
  return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F2 && event.key.repeat == 0;
}

}  // namespace krsx
