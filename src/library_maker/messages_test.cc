/*
 * Checks the converted messages against literal Shift-JIS bytes, so a changed source text or
 * conversion shows up here before it shifts columns on the screen.
 */
#include "library_maker/messages.h"

#include <gtest/gtest.h>

namespace krsx {
namespace {

namespace msg = library_messages;

// Half-width katakana are single bytes: the progress lines and the heading keep their columns
// only with these exact bytes.
TEST(LibraryMessages, TextsWhoseColumnsMatterHaveTheirExactBytes) {
  // Literals are split where a hex escape is followed by a letter that is itself a hex digit:
  // "\x83" and "b" written together would be read as one longer escape.
  struct Case {
    const std::string& text;
    std::string bytes;
  } cases[] = {
      {msg::map_progress(),
       "\x83}\x83"
       "b\x83v \xd7\xb2\xcc\xde\xd7\xd8\xa8 \x8d\xec\x90\xac\x92\x86"},
      {msg::direction_progress(),
       "\x95\xfb \x8c\xfc  \xd7\xb2\xcc\xde\xd7\xd8\xa8 \x8d\xec\x90\xac\x92\x86"},
      {msg::libraries_end(),
       " \x82\xc9\xd7\xb2\xcc\xde\xd7\xd8\xa8\x89\xbb\x82\xb5\x82\xdc\x82\xb7\x81"
       "B"},
      {msg::rename_hint_2(),
       "    KRSX.LBn (n=0\x81`9)\x82\xc9\xd8\xc8\xb0\xd1\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2"
       "\x81"
       "B "},
      {msg::libraries_to(), " \x81` KRSXLIB."},
      {msg::searching(), "     \x8c\x9f\x8d\xf5\x92\x86"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.bytes);
}

TEST(LibraryMessages, BannerBeginsWithTheProgramsNameAndFitsOneRow) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(msg::banner().rfind(" LIBLARY MAKER KRSXLIB.EXE V1.10 for KRSXMAK ", 0), 0u);
  EXPECT_LE(msg::banner().size(), 80u);
}

TEST(LibraryMessages, CourseNumberInFullWidthForm) {
  // The leading pair is the widened space; the digit's second byte is 0x4F + 1 = 0x50.
  EXPECT_EQ(msg::full_width_number(1), "\x81\x40\x82\x50");
  EXPECT_EQ(msg::full_width_number(8), "\x81\x40\x82\x57");
}

}  // namespace
}  // namespace krsx
