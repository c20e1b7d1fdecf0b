#include "console/screen.h"

#include <gtest/gtest.h>

#include "console/sjis.h"

namespace krsx {
namespace {

TEST(TextPlane, PrintsAtTheCursorInTheCurrentColour) {
  TextPlane plane;
  plane.locate(3, 2);
  plane.set_colour(6);
  plane.put("COURSE NO 1 ");
  EXPECT_EQ(plane.row_bytes(3).substr(0, 14), " COURSE NO 1  ");
  EXPECT_EQ(plane.at(3, 2).colour, 6);
  EXPECT_EQ(plane.at(3, 1).colour, kInitialColour);
  EXPECT_EQ(plane.cursor_column(), 14);
}

TEST(TextPlane, TwoByteCharactersTakeTwoCells) {
  TextPlane plane;
  plane.put(sjis("ｺｰｽコース"));
  EXPECT_EQ(plane.at(1, 3).kind, CellKind::single);  // half-width katakana: one cell each
  EXPECT_EQ(plane.at(1, 4).kind, CellKind::lead);
  EXPECT_EQ(plane.at(1, 5).kind, CellKind::trail);
  EXPECT_EQ(plane.cursor_column(), 10);
}

TEST(TextPlane, WrapsAtColumn80AndMovesAStraddlingCharacterWhole) {
  TextPlane plane;
  plane.put(std::string(79, 'x'));
  plane.put(sjis("コ"));
  EXPECT_EQ(plane.at(1, 80).byte, ' ');
  EXPECT_EQ(plane.at(2, 1).kind, CellKind::lead);
  plane.locate(5, 79);
  plane.put("abc");
  EXPECT_EQ(plane.at(5, 80).byte, 'b');
  EXPECT_EQ(plane.at(6, 1).byte, 'c');
}

TEST(TextPlane, LineEndsBelowRow24ScrollRows1To24) {
  TextPlane plane;
  plane.locate(1, 1);
  plane.put("top");
  plane.locate(25, 1);
  plane.put("status");
  plane.locate(24, 1);
  plane.put("last");
  plane.new_line();
  EXPECT_EQ(plane.cursor_row(), 24);
  EXPECT_EQ(plane.row_bytes(23).substr(0, 4), "last");
  EXPECT_EQ(plane.row_bytes(24), std::string(80, ' '));
  EXPECT_EQ(plane.row_bytes(1).substr(0, 3), "   ");
  EXPECT_EQ(plane.row_bytes(25).substr(0, 6), "status");
}

TEST(TextPlane, OverwritingHalfACharacterBlanksTheOtherHalf) {
  TextPlane plane;
  plane.put(sjis("コ"));
  plane.locate(1, 2);
  plane.put("x");
  EXPECT_EQ(plane.at(1, 1).byte, ' ');
  EXPECT_EQ(plane.at(1, 1).kind, CellKind::single);
  EXPECT_EQ(plane.at(1, 2).byte, 'x');
}

TEST(GraphicsPlane, PlotsInsideAndPassesOverOutside) {
  GraphicsPlane plane;
  plane.plot(112, 20, 6);
  plane.plot(-1, 5, 3);
  plane.plot(640, 0, 3);
  EXPECT_EQ(plane.at(112, 20), 6);
  EXPECT_EQ(plane.at(639, 399), 0);
  EXPECT_EQ(plane.at(640, 0), 0);
}

}  // namespace
}  // namespace krsx
