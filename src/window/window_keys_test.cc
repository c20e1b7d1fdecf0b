/*
 * Builds SDL events by hand, with no window open, and checks the keys they turn into. The keys are
 * written out as one bracketed string, so a case compares count, order and kind at once.
 */
#include "window/window_keys.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/sjis.h"

namespace krsx {
namespace {

SDL_Event text_event(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // The event starts zeroed and the copy stops one byte short of the array, so the text stays
  // terminated even when cut.
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

SDL_Event key_event(SDL_Keycode sym, Uint16 mod = 0) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

// Characters go back to UTF-8 for comparison with the literals. Left, right and erase_answer have
// no label of their own and would read [other].
std::string describe(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& key : keys) {
    switch (key.kind) {
      case Key::Kind::character: out += "[" + sjis_to_utf8(key.bytes) + "]"; break;
      case Key::Kind::unmappable: out += "[?]"; break;
      case Key::Kind::enter: out += "[enter]"; break;
      case Key::Kind::backspace: out += "[bs]"; break;
      case Key::Kind::down_arrow: out += "[down]"; break;
      case Key::Kind::interrupt: out += "[interrupt]"; break;
      default: out += "[other]"; break;
    }
  }
  return out;
}

TEST(WindowKeysTest, EventsBecomeTheKeysOfTheDialogue) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  // Same event type as close, so only the inner window event tells them apart.
  SDL_Event moved{};
  moved.type = SDL_WINDOWEVENT;
  moved.window.event = SDL_WINDOWEVENT_MOVED;
  // An empty string expects no key at all. In the broken case, E3 announces three bytes but two
  // are there, so each byte becomes its own [?].
  struct Case {
    const char* name;
    SDL_Event event;
    std::string keys;
  } cases[] = {
      {"text", text_event("y8"), "[y][8]"},
      {"japanese", text_event("ｱ道〜"), "[ｱ][道][〜]"},
      {"no shift-jis form", text_event("a\xF0\x9F\x98\x80"), "[a][?]"},
      {"broken utf-8", text_event("\xE3\x81"), "[?][?]"},
      {"enter", key_event(SDLK_RETURN), "[enter]"},
      {"keypad enter", key_event(SDLK_KP_ENTER), "[enter]"},
      {"backspace", key_event(SDLK_BACKSPACE), "[bs]"},
      {"down", key_event(SDLK_DOWN), "[down]"},
      {"ctrl-c", key_event(SDLK_c, KMOD_LCTRL), "[interrupt]"},
      {"c alone comes as text", key_event(SDLK_c), ""},
      {"up", key_event(SDLK_UP), ""},
      {"quit", quit, "[interrupt]"},
      {"close", close, "[interrupt]"},
      {"moved", moved, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(keys_from_event(c.event)), c.keys) << c.name;
}

TEST(WindowKeysTest, F12AsksForAScreenshotOncePerPress) {
  SDL_Event press = key_event(SDLK_F12);
  EXPECT_TRUE(is_screenshot_request(press));
  EXPECT_TRUE(keys_from_event(press).empty());
  // The same press marked as a held key's repeat must no longer ask.
  press.key.repeat = 1;
  EXPECT_FALSE(is_screenshot_request(press));
  EXPECT_FALSE(is_screenshot_request(key_event(SDLK_F11)));
}

}  // namespace
}  // namespace krsx
