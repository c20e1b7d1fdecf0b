/*
 * Runs a whole Console on scripted input and checks what its calls return, what the text plane,
 * cursor and graphics plane hold afterwards, and with which status a ProgramEnd leaves. Tests
 * build a Rig through lines() where typed lines are enough, or through keys() where single editing
 * keys matter. An empty line script stands for the end of input. Rows and columns count from 1,
 * and the first prompt or print of a fresh Rig lands on row 1.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/line_input.h"
#include "console/program_end.h"
#include "console/sjis.h"
#include "testing/fakes/scripted_keyboards.h"
#include "testing/fakes/null_display.h"
#include "testing/fakes/fixed_sources.h"

namespace krsx {
namespace {

Key chr(const std::string& bytes) { return Key{Key::Kind::character, bytes}; }
Key key(Key::Kind kind) { return Key{kind, {}}; }

// A console on a null display, with keys or lines from a script.
struct Rig {
  explicit Rig(std::unique_ptr<Keyboard> k) : keyboard(std::move(k)) {}
  // Members are built in the order they stand here, so what the Machine is given exists before
  // console and outlives it.
  std::unique_ptr<Keyboard> keyboard;
  NullDisplay display;
  FixedClock clock{{"12:34:57"}};
  ScriptedRandom random{{0.25f}};
  FileTable files{std::filesystem::temp_directory_path()};
  Console console{Machine{display, *keyboard, clock, random, files}};
  std::string row(int r) const { return console.text().row_bytes(r); }
};

// Returned as a prvalue, the Rig is built directly in the caller's variable, so the references
// passed on to console stay good. A named local would not promise that.
Rig lines(std::vector<std::string> l) {
  return Rig(std::make_unique<ScriptedLineKeyboard>(std::move(l)));
}
Rig keys(std::vector<Key> k) { return Rig(std::make_unique<ScriptedKeyKeyboard>(std::move(k))); }

TEST(ConsoleReadText, PrintsThePromptEchoesAndEndsTheLine) {
  Rig rig = lines({" y "});
  EXPECT_EQ(rig.console.read_text("  YES= Y"), "y");
  // The prompt's 8 columns, "? " and the 3 typed bytes fill 13 columns, and the 14th is still
  // blank. The echo keeps the blanks around y; the returned answer does not.
  EXPECT_EQ(rig.row(1).substr(0, 14), "  YES= Y?  y  ");
  EXPECT_EQ(rig.console.text().cursor_row(), 2);
  EXPECT_EQ(rig.console.text().cursor_column(), 1);
}

TEST(ConsoleReadText, ARefusedLineIsAskedAgainWithTheNotice) {
  Rig rig = lines({"a,b", "b"});
  EXPECT_EQ(rig.console.read_text("SELECT "), "b");
  // The refused "a,b" stays on row 1, the notice takes row 2, and the prompt comes again on row 3.
  EXPECT_EQ(rig.row(2).substr(0, kRedoNotice.size()), kRedoNotice);
  EXPECT_EQ(rig.row(3).substr(0, 10), "SELECT ? b");
}

TEST(ConsoleReadNumber, LinesThatAreNoNumberAreAskedAgain) {
  Rig rig = lines({"", "eight", "7.5"});
  EXPECT_EQ(rig.console.read_number("count"), 7.5f);
  // Each refusal uses two rows, the question and its notice, so the notices stand on rows 2 and 4
  // and 7.5 is typed on row 5. An empty line is refused too, not read as 0.
  EXPECT_EQ(rig.row(2).substr(0, kRedoNotice.size()), kRedoNotice);
  EXPECT_EQ(rig.row(4).substr(0, kRedoNotice.size()), kRedoNotice);
}

TEST(ConsoleLineEditor, BackspaceRemovesAWholeCharacter) {
  // This character is two bytes in Shift-JIS, so a Backspace that took one byte would leave half
  // of it in the answer.
  const std::string ko = sjis("コ");
  Rig rig = keys({chr("a"), chr(ko), key(Key::Kind::backspace), chr("b"), key(Key::Kind::enter)});
  EXPECT_EQ(rig.console.read_text("Q"), "ab");
  // After a, the removed character filled columns 5 and 6; b goes into 5, and 6 must be blank
  // again.
  EXPECT_EQ(rig.row(1).substr(0, 8), "Q? ab   ");
}

TEST(ConsoleLineEditor, CtrlUAndTheLeftAndRightKeysEditTheAnswer) {
  const std::string ko = sjis("コ");
  const Key left = key(Key::Kind::left_arrow), right = key(Key::Kind::right_arrow);
  const Key back = key(Key::Kind::backspace), erase = key(Key::Kind::erase_answer);
  struct Case {
    const char* name;
    std::vector<Key> keys;  // Enter follows
    std::string answer;
    std::string shown;  // row 1 from the prompt on, 8 columns
  };
  // In the fifth case the first left and both rights have nowhere to go, so a and b give "ab"; of
  // the three lefts only two move, and c goes in front: "cab". In the sixth, two lefts pass three
  // bytes, so b lands before the two-byte character and not inside it.
  const Case cases[] = {
      {"Ctrl-U takes the answer back", {chr("x"), erase, chr("Y")}, "Y", "Q? Y    "},
      {"Ctrl-U on nothing", {erase, chr("Y")}, "Y", "Q? Y    "},
      {"a character goes in at the cursor",
       {chr("a"), chr("b"), left, chr("X")},
       "aXb",
       "Q? aXb  "},
      {"Backspace takes the one before the cursor",
       {chr("a"), chr("b"), chr("c"), left, left, back},
       "bc",
       "Q? bc   "},
      {"left at the start and right at the end stay",
       {left, chr("a"), right, right, chr("b"), left, left, left, chr("c")},
       "cab",
       "Q? cab  "},
      {"two-byte characters move as one",
       {chr(ko), chr("a"), left, left, chr("b")},
       "b" + ko + "a",
       "Q? b" + ko + "a "},
      {"Ctrl-U in the middle", {chr("a"), chr("b"), left, erase, chr("z")}, "z", "Q? z    "},
  };
  for (const Case& c : cases) {
    std::vector<Key> typed = c.keys;
    typed.push_back(key(Key::Kind::enter));
    Rig rig = keys(typed);
    EXPECT_EQ(rig.console.read_text("Q"), c.answer) << c.name;
    EXPECT_EQ(rig.row(1).substr(0, 8), c.shown) << c.name;
    // Enter ends the line behind the answer, wherever the cursor stood.
    EXPECT_EQ(rig.console.text().cursor_row(), 2) << c.name;
  }
}

TEST(ConsoleLineEditor, TheDownArrowAnswersOnlyWhereItIsAsked) {
  // One script serves both reads: the first down arrow ends the first read without Enter, the
  // second is passed over, and n with Enter answers the second read.
  Rig rig = keys(
      {key(Key::Kind::down_arrow), key(Key::Kind::down_arrow), chr("n"), key(Key::Kind::enter)});
  EXPECT_EQ(rig.console.read_text("SELECT ", true), std::string(1, kDownArrowCode));
  EXPECT_EQ(rig.console.read_text("SELECT "), "n");
}

TEST(ConsoleLineEditor, CtrlCInterrupts) {
  Rig rig = keys({chr("a"), key(Key::Kind::interrupt)});
  // Caught by hand because the status is checked as well as the type; FAIL() is reached only if
  // the read returns.
  try {
    rig.console.read_text("x");
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, kStatusInterrupt);
  }
}

TEST(ConsoleKeys, TheEndOfInputFailsExceptJustBeforeTheEnd) {
  Rig before_end = lines({});
  // With before_end the missing key is an empty answer; the default wait below ends the run with
  // the failure status.
  EXPECT_EQ(before_end.console.wait_key(KeyWait::before_end), "");
  Rig in_dialogue = lines({});
  try {
    in_dialogue.console.wait_key();
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, kStatusFailure);
  }
  Rig prompt = lines({});
  EXPECT_THROW(prompt.console.read_text("x"), ProgramEnd);
}

TEST(ConsoleKeys, PollingGivesNothingWhenNoKeyWaits) {
  // Kind::none is a poll that finds no key. The fourth poll comes after the script has run out and
  // gives nothing as well, without ending the run.
  Rig rig = keys({key(Key::Kind::none), chr("k"), key(Key::Kind::down_arrow)});
  EXPECT_EQ(rig.console.poll_key(), "");
  EXPECT_EQ(rig.console.poll_key(), "k");
  EXPECT_EQ(rig.console.poll_key(), std::string(1, kDownArrowCode));
  EXPECT_EQ(rig.console.poll_key(), "");
}

TEST(ConsolePrint, NumbersAreFollowedByOneBlank) {
  Rig rig = lines({});
  rig.console.print("COURSE NO");
  rig.console.print_number(1);
  rig.console.print_number(-3);
  // A number that is not negative has a blank where the minus would stand: 9 columns of text, " 1
  // " and "-3 " make 15, and the 16th is untouched.
  EXPECT_EQ(rig.row(1).substr(0, 16), "COURSE NO 1 -3  ");
}

TEST(ConsolePlot, RoundsCoordinatesHalfToEven) {
  Rig rig = lines({});
  rig.console.plot(112.5f, 20.5f, 4);
  // Halves are exact in a float, so these are true ties. 112.5 going to 112 rules out rounding
  // half up, and 113.5 going to 114 below rules out cutting off the fraction.
  EXPECT_EQ(rig.console.graphics().at(112, 20), 4);
  rig.console.plot(113.5f, 21.5f, 2);
  EXPECT_EQ(rig.console.graphics().at(114, 22), 2);
}

}  // namespace
}  // namespace krsx
