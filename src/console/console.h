// Console: the services of the emulated machine that the programs call. It owns the two planes,
// talks to a Display and a Keyboard, and hands out the clock, the random source and the files.
// Every service first checks for a pending signal, so a run can be interrupted anywhere, and
// every buffered write that may still fail is sent on before anything reaches the display: before
// each change for a display that shows everything, and only at the changes a display that shows
// part of it tells of. The files hold the room of their writes ahead where the file system can,
// and a write within held room, which cannot fail, waits in any case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/clock_random.h"
#include "console/display.h"
#include "console/files.h"
#include "console/keyboard.h"
#include "console/screen.h"

namespace krsx {

struct Machine {
  Display& display;
  Keyboard& keyboard;
  Clock& clock;
  RandomSource& random;
  FileTable& files;
};

// A key wait just before the program ends takes the end of input as that key; anywhere else the
// end of input ends the run as a failure.
enum class KeyWait { in_dialogue, before_end };

class Console {
 public:
  explicit Console(Machine machine);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void clear_screen();
  void locate(int row, int column);
  void set_colour(int colour);
  // Shift-JIS bytes at the cursor; print_line then ends the line.
  void print(std::string_view sjis);
  void print_line(std::string_view sjis = {});
  // A number as the old machine printed it: its text form followed by one blank (1 -> " 1 ").
  void print_number(float value);

  // Prints the prompt and "? ", reads a line with echo and ends it; returns the answer field.
  // A refused line shows the redo notice and asks again. With down_arrow_answers the down-arrow
  // key ends the line at once and the answer is the one-byte text kDownArrowCode.
  std::string read_text(std::string_view prompt, bool down_arrow_answers = false);
  // As read_text, but the answer must read as a decimal number (an empty line does not).
  float read_number(std::string_view prompt);

  // At once: an empty text when no key waits, else the key's code.
  std::string poll_key();
  // Waits until a key arrives and returns its code (a whole line from a pipe).
  std::string wait_key(KeyWait wait = KeyWait::in_dialogue);
  // Discards keys typed ahead.
  void drain_keys();

  void beep();
  // x and y are rounded half to even.
  void plot(float x, float y, int colour);
  // The same as plotting count pixels from (x, y) to the right, colours[i] at x + i, in one call.
  void plot_row(float x, float y, const std::uint8_t* colours, int count);
  std::string time_of_day();
  float random_fraction();

  FileTable& files() { return machine_.files; }
  const TextPlane& text() const { return text_; }
  const GraphicsPlane& graphics() const { return graphics_; }
  Display& display() {
    tell_pending_place();
    return machine_.display;
  }

 private:
  std::string read_typed_line(bool down_arrow_answers);
  std::string edit_line(bool down_arrow_answers);
  struct Answer;
  void redraw(Answer& answer, int width);
  void place_cursor(const Answer& answer);
  void echo(std::string_view sjis);
  void refresh(bool waiting);
  // The display, once the files are flushed (and, before a wait for the user, settled).
  // tells: the call is more than a refresh that does not wait (see told_).
  Display& shown(bool before_a_wait = false, bool tells = true);
  [[noreturn]] void input_ended();
  // A line printed at a placed cursor that may be printed there again to no effect.
  bool repeats_placed_line(std::string_view sjis) const;
  void note_placed_line(int row, int column, int colour, std::string_view sjis);
  void tell_pending_place();

  Machine machine_;
  bool display_tells_changes_;
  bool refresh_only_before_waits_;
  TextPlane text_;
  GraphicsPlane graphics_;
  // Calls on the display so far, but refreshes that do not wait: "nothing told in between" is
  // this count unchanged.
  std::uint64_t told_ = 0;
  // A locate at the place of the repeatable line tells the display only when something other
  // than that line follows it.
  bool place_pending_ = false;
  int pending_row_ = 0;
  int pending_column_ = 0;
  // The last whole line printed, while printing it again at its place would leave the planes as
  // they are and the display would pass over it (Display::repeated_line_changes_nothing): as
  // long as nothing is told to the display and the text plane does not change.
  struct PlacedLine {
    bool valid = false;
    int row = 0;
    int column = 0;
    int colour = 0;
    std::string bytes;
    std::uint64_t told = 0;
    std::uint64_t revision = 0;
  };
  PlacedLine repeatable_;
};

}  // namespace krsx
