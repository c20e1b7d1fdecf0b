#include "course_maker/messages.h"

#include <gtest/gtest.h>

#include "console/sjis.h"

namespace krsx {
namespace {

namespace msg = course_messages;

// Half-width katakana are one byte and one column; the rows of the screen are laid out by them.
TEST(CourseMessages, HalfWidthAndTwoByteCharactersHaveTheirShiftJisBytes) {
  const std::pair<const std::string&, std::string> cases[] = {
      {msg::count_intro(),
       " \x82P\x83V\x83\x8A\x81[\x83Y\x82\xC9\x82\xC2\x82\xAB\xD7\xB2\xCC\xDE\xD7\xD8\xA8\x82\xCC"
       "\x90\x94\x82\xCD\x82W\x83R\x82\xC5\x82\xB7\x81"
       "B"},
      {msg::count_prompt(),
       " \xD7\xB2\xCC\xDE\xD7\xD8\xA8(KRSXLIB.M*)\x82\xCD\x82\xA2\x82\xAD\x82\xC2\x82\xDC\x82\xC5"
       "\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x82\xA9(8\x81`80)"},
      {msg::legend_other(), "\xB5\xB2\xD9,\xC0\xDE-\xC4\x91\xBC "},
      {msg::menu_next(), "NEXT = N or\x81\xAB"},
      {msg::repeat_round(), "\xD8\xCB\xDF\xB0\xC4"},
      {msg::discard_course(), "\xBA\xB0\xBD\x82\xF0\x94j\x8A\xFC\x82\xB5"},
      {msg::dead_end(), "SERCH \x8E\xE8\x8Bl\x82\xDC\x82\xE8"},
      {msg::press_any_key(),
       " \x81@\x81@\x81@\x89\xBD\x82\xA9\x83L\x81[\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x89\xBA\x82\xB3"
       "\x82\xA2"},
      {msg::damaged_file(),
       "\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xDC\x82\xB7\x81"
       "B"},
  };
  for (const auto& [message, bytes] : cases) EXPECT_EQ(message, bytes) << sjis_to_utf8(bytes);
}

TEST(CourseMessages, BottomRowReportsFitTheirPlaces) {
  // A damaged report and a missing report write over each other on row 24 without leftovers.
  EXPECT_EQ(display_width(msg::damaged_file()), display_width(msg::missing_file()));
  // The dead-end report stops short of column 80, where printing would scroll the screen.
  EXPECT_EQ(display_width(msg::no_fitting_piece()), 79);
}

}  // namespace
}  // namespace krsx
