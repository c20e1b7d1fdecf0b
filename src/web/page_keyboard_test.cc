/*
 * Checks how text splits into keys and how a wait is reported and ended. Page plays the browser
 * without an event loop: its turn hook counts the turns and types at a chosen one, from inside
 * read_key().
 */
#include "web/page_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/program_end.h"
#include "console/signals.h"

namespace krsx::web {
namespace {

TEST(PageKeys, TypedTextBecomesKeys) {
  struct Case {
    const char* text;
    std::vector<Key> keys;
  };
  // ｱ is one Shift-JIS byte and 〜 two, yet each is one key. The literal after \xFF is split
  // because "\xFFA" would read as a single hex escape.
  const Case cases[] = {
      {"Y\n", {{Key::Kind::character, "Y"}, {Key::Kind::enter, {}}}},
      {"1\r", {{Key::Kind::character, "1"}, {Key::Kind::enter, {}}}},
      {"a\bb",
       {{Key::Kind::character, "a"}, {Key::Kind::backspace, {}}, {Key::Kind::character, "b"}}},
      {"ｱ〜", {{Key::Kind::character, "\xB1"}, {Key::Kind::character, "\x81\x60"}}},
      {"☃", {{Key::Kind::unmappable, {}}}},
      {"\xFF"
       "A",
       {{Key::Kind::unmappable, {}}, {Key::Kind::character, "A"}}},
  };
  for (const Case& c : cases) {
    std::deque<Key> keys = keys_of_text(c.text);
    // The loop indexes both lists, so a differing count must stop the test here.
    ASSERT_EQ(keys.size(), c.keys.size()) << c.text;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].kind, c.keys[i].kind) << c.text << " " << i;
      EXPECT_EQ(keys[i].bytes, c.keys[i].bytes) << c.text << " " << i;
    }
  }
}

// A page keyboard whose page types a text at its n-th turn.
struct Page {
  std::vector<std::string> reports;
  int turns = 0;
  int type_at_turn = 3;
  std::string text = "N";
  // The hooks hold this Page's address, so it must stay where it was built.
  PageKeyboard keyboard{[this](const char* what) { reports.push_back(what); },
                        [this] {
                          // Counted before it is compared: 3 types on the third turn, and 0 never
                          // matches.
                          if (++turns == type_at_turn) keyboard.push(keys_of_text(text));
                        }};
};

TEST(PageKeyboard, AWaitIsReportedWithItsKindUntilAKeyComes) {
  Page page;
  page.keyboard.awaiting(Keyboard::Wait::line);
  Key key = page.keyboard.read_key(true);
  EXPECT_EQ(key.bytes, "N");
  EXPECT_EQ(page.turns, 3);
  EXPECT_EQ(page.reports, (std::vector<std::string>{"line", "running"}));
  // The next wait, unannounced, is for one key; queued keys are taken without a wait.
  page.keyboard.push(keys_of_text("AB"));
  EXPECT_EQ(page.keyboard.read_key(true).bytes, "A");
  EXPECT_EQ(page.keyboard.read_key(false).bytes, "B");
  EXPECT_EQ(page.keyboard.read_key(false).kind, Key::Kind::none);
  // The queued keys took no turn, so the count still stands at 3 and the very next turn types.
  page.type_at_turn = 4;
  EXPECT_EQ(page.keyboard.read_key(true).bytes, "N");
  EXPECT_EQ(page.reports, (std::vector<std::string>{"line", "running", "key", "running"}));
}

TEST(PageKeyboard, CtrlCEndsAWaitWithoutAKey) {
  Page page;
  page.type_at_turn = 0;  // never types
  // Noted before the read, so the wait ends without a turn but is still reported as begun and
  // ended.
  note_interrupt();
  EXPECT_EQ(page.keyboard.read_key(true).kind, Key::Kind::none);
  EXPECT_THROW(throw_if_signalled(), ProgramEnd);
  EXPECT_EQ(page.reports, (std::vector<std::string>{"key", "running"}));
}

}  // namespace
}  // namespace krsx::web
