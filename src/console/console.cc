#include "console/console.h"

#include <algorithm>

#include "console/basic_text.h"
#include "console/line_input.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "console/sjis.h"

namespace krsx {
namespace {

// The longest line the old machine's line input took.
constexpr std::size_t kMaxLineBytes = 255;

// A display is told of plots in groups: asking it after every pixel (and so reading its clock)
// cost more than the drawing. Every other change, and every wait, still refreshes at once, so the
// pixels of a group wait no longer than the few microseconds the group takes.
constexpr std::uint64_t kPlotsPerRefresh = 32;

// The programs plot whole coordinates almost always: those need no rounding.
int pixel_coordinate(float value) {
  if (value >= -1e6f && value <= 1e6f) {
    auto whole = static_cast<int>(value);
    if (static_cast<float>(whole) == value) return whole;
  }
  return static_cast<int>(round_half_even(value));
}

struct TypedCharacter {
  std::string bytes;
  int row;
  int column;
};

}  // namespace

Console::Console(Machine machine)
    : machine_(machine),
      display_tells_changes_(machine.display.tells_visible_changes()),
      // Such a display has the files flushed at its own changes, so a refresh that draws nothing
      // has nothing to settle either.
      refresh_only_before_waits_(display_tells_changes_ &&
                                 machine.display.draws_only_before_waits()) {
  // A write within held room cannot fail, so it need not go out before anything is shown.
  machine_.files.hold_writes_in_reserved_room();
  if (display_tells_changes_)
    machine_.display.on_visible_change([this] { machine_.files.flush_writes_that_may_fail(); });
}

Console::~Console() {
  if (display_tells_changes_) machine_.display.on_visible_change(nullptr);
}

void Console::clear_screen() {
  throw_if_signalled();
  text_.clear();
  shown().cursor_moved();
  refresh(false);
}

void Console::locate(int row, int column) {
  throw_if_signalled();
  text_.locate(row, column);
  if (!place_pending_ && repeatable_.valid && repeatable_.told == told_ &&
      repeatable_.revision == text_.revision() && repeatable_.row == text_.cursor_row() &&
      repeatable_.column == text_.cursor_column()) {
    // As shown() would, but the display hears of the place only if the repeat does not follow.
    if (!display_tells_changes_) machine_.files.flush_writes_that_may_fail();
    place_pending_ = true;
    pending_row_ = row;
    pending_column_ = column;
    return;
  }
  shown().cursor_placed(row, column);
}

void Console::tell_pending_place() {
  if (!place_pending_) return;
  place_pending_ = false;
  ++told_;
  machine_.display.cursor_placed(pending_row_, pending_column_);
}

// The line the display passed over last, printed again at its place with nothing between: the
// cells hold its bytes in its colour already, and a line end below row 24 scrolls nothing.
bool Console::repeats_placed_line(std::string_view sjis) const {
  return place_pending_ && text_.colour() == repeatable_.colour && sjis == repeatable_.bytes;
}

// Kept only for a line of one-byte characters that ends inside its row, above the rows that
// scroll: printed again there, it changes no cell, and the cursor goes where it went.
void Console::note_placed_line(int row, int column, int colour, std::string_view sjis) {
  repeatable_.valid =
      row < kScrollRows && column + static_cast<int>(sjis.size()) <= kTextColumns &&
      std::all_of(sjis.begin(), sjis.end(),
                  [](char byte) { return static_cast<std::uint8_t>(byte) < 0x81; }) &&
      machine_.display.repeated_line_changes_nothing();
  if (!repeatable_.valid) return;
  repeatable_.row = row;
  repeatable_.column = column;
  repeatable_.colour = colour;
  repeatable_.bytes.assign(sjis);
  repeatable_.told = told_;
  repeatable_.revision = text_.revision();
}

void Console::set_colour(int colour) { text_.set_colour(colour); }

void Console::print(std::string_view sjis_bytes) {
  throw_if_signalled();
  if (sjis_bytes.empty()) return;
  shown().printed(sjis_bytes);
  text_.put(sjis_bytes);
  refresh(false);
}

// As print() and the line's end, with the display told of both at once.
void Console::print_line(std::string_view sjis_bytes) {
  throw_if_signalled();
  if (repeats_placed_line(sjis_bytes)) {
    // The same as below, for the files and the refreshes; the cells and the display already
    // are what the line makes them.
    place_pending_ = false;
    if (!display_tells_changes_) machine_.files.flush_writes_that_may_fail();
    text_.locate(repeatable_.row, repeatable_.column + static_cast<int>(sjis_bytes.size()));
    refresh(false);
    text_.locate(repeatable_.row + 1, 1);
    refresh(false);
    return;
  }
  const int row = text_.cursor_row();
  const int column = text_.cursor_column();
  if (sjis_bytes.empty()) {
    shown().line_ended();
  } else {
    shown().printed_line(sjis_bytes);
    text_.put(sjis_bytes);
    refresh(false);
    shown();  // the files, as before the line's end on its own
  }
  text_.new_line();
  refresh(false);
  if (sjis_bytes.empty()) {
    repeatable_.valid = false;
  } else {
    note_placed_line(row, column, text_.colour(), sjis_bytes);
  }
}

void Console::print_number(float value) { print(number_to_text(value) + " "); }

std::string Console::read_text(std::string_view prompt, bool down_arrow_answers) {
  for (;;) {
    print(std::string(prompt) + "? ");
    std::string line = read_typed_line(down_arrow_answers);
    if (down_arrow_answers && line == std::string(1, kDownArrowCode)) return line;
    if (auto field = answer_field(line)) return *field;
    print_line(kRedoNotice);
  }
}

float Console::read_number(std::string_view prompt) {
  for (;;) {
    print(std::string(prompt) + "? ");
    std::string line = read_typed_line(false);
    if (auto field = answer_field(line)) {
      if (auto number = parse_decimal(*field)) return *number;
    }
    print_line(kRedoNotice);
  }
}

// One typed line, echoed and ended on the screen. From a key keyboard the down-arrow key, when
// it answers, gives the one-byte text kDownArrowCode.
std::string Console::read_typed_line(bool down_arrow_answers) {
  std::string line;
  if (machine_.keyboard.gives_lines()) {
    refresh(true);
    auto got = machine_.keyboard.read_line();
    throw_if_signalled();
    if (!got) input_ended();
    line = *got;
    echo(line);
  } else {
    line = edit_line(down_arrow_answers);
  }
  shown().line_ended();
  text_.new_line();
  refresh(false);
  return line;
}

// The answer being typed, where it stands on the text plane, and the cursor within it.
struct Console::Answer {
  int row = 1, column = 1;  // where the answer begins
  std::vector<TypedCharacter> typed;
  std::size_t at = 0;  // the cursor stands before typed[at]
  std::size_t bytes = 0;
  int end_row = 1, end_column = 1;  // behind the last character
};

// Writes the answer again from its start, blanks width columns behind it (what an edit took
// away), and puts the cursor where it stands in the answer.
void Console::redraw(Answer& answer, int width) {
  text_.locate(answer.row, answer.column);
  for (auto& c : answer.typed) {
    c.row = text_.cursor_row();
    c.column = text_.cursor_column();
    text_.put(c.bytes);
  }
  answer.end_row = text_.cursor_row();
  answer.end_column = text_.cursor_column();
  if (width > 0) text_.put(std::string(static_cast<std::size_t>(width), ' '));
  place_cursor(answer);
}

void Console::place_cursor(const Answer& answer) {
  if (answer.at < answer.typed.size())
    text_.locate(answer.typed[answer.at].row, answer.typed[answer.at].column);
  else
    text_.locate(answer.end_row, answer.end_column);
}

// Typed keys edited into a line: characters go in at the cursor, Backspace takes the one before
// it, the left and right keys move it, Ctrl-U takes the whole answer back.
std::string Console::edit_line(bool down_arrow_answers) {
  Answer answer;
  answer.row = answer.end_row = text_.cursor_row();
  answer.column = answer.end_column = text_.cursor_column();
  auto& typed = answer.typed;
  for (;;) {
    refresh(true);
    machine_.keyboard.awaiting(Keyboard::Wait::line);
    Key key = machine_.keyboard.read_key(true);
    throw_if_signalled();
    switch (key.kind) {
      case Key::Kind::character:
        if (answer.bytes + key.bytes.size() > kMaxLineBytes) {
          beep();
          break;
        }
        answer.bytes += key.bytes.size();
        if (answer.at == typed.size()) {
          typed.push_back({key.bytes, text_.cursor_row(), text_.cursor_column()});
          ++answer.at;
          echo(key.bytes);
          answer.end_row = text_.cursor_row();
          answer.end_column = text_.cursor_column();
        } else {
          typed.insert(typed.begin() + static_cast<std::ptrdiff_t>(answer.at), {key.bytes, 0, 0});
          ++answer.at;
          redraw(answer, 0);
        }
        break;
      case Key::Kind::backspace:
        if (answer.at > 0) {
          auto gone = typed.begin() + static_cast<std::ptrdiff_t>(answer.at - 1);
          int width = display_width(gone->bytes);
          answer.bytes -= gone->bytes.size();
          typed.erase(gone);
          --answer.at;
          redraw(answer, width);
        }
        break;
      case Key::Kind::erase_answer:
        if (!typed.empty()) {
          int width = 0;
          for (const auto& c : typed) width += display_width(c.bytes);
          typed.clear();
          answer.at = answer.bytes = 0;
          redraw(answer, width);
        }
        break;
      case Key::Kind::left_arrow:
        if (answer.at > 0) --answer.at;
        place_cursor(answer);
        break;
      case Key::Kind::right_arrow:
        if (answer.at < typed.size()) ++answer.at;
        place_cursor(answer);
        break;
      case Key::Kind::enter: {
        std::string line;
        for (const auto& c : typed) line += c.bytes;
        // The line ends behind the answer, wherever the cursor stood in it.
        text_.locate(answer.end_row, answer.end_column);
        return line;
      }
      case Key::Kind::down_arrow:
        if (down_arrow_answers) return std::string(1, kDownArrowCode);
        break;
      case Key::Kind::unmappable: beep(); break;
      case Key::Kind::interrupt: end_program(kStatusInterrupt, "interrupted");
      case Key::Kind::end_of_input: input_ended();
      case Key::Kind::none: break;
    }
  }
}

void Console::echo(std::string_view sjis_bytes) {
  if (sjis_bytes.empty()) return;
  shown().echoed(sjis_bytes);
  text_.put(sjis_bytes);
}

std::string Console::poll_key() {
  throw_if_signalled();
  refresh(false);
  if (machine_.keyboard.gives_lines()) return {};
  Key key = machine_.keyboard.read_key(false);
  switch (key.kind) {
    case Key::Kind::character: return key.bytes;
    case Key::Kind::enter: return "\r";
    case Key::Kind::backspace: return "\x08";
    case Key::Kind::down_arrow: return std::string(1, kDownArrowCode);
    case Key::Kind::interrupt: end_program(kStatusInterrupt, "interrupted");
    default: return {};
  }
}

std::string Console::wait_key(KeyWait wait) {
  refresh(true);
  if (machine_.keyboard.gives_lines()) {
    auto line = machine_.keyboard.read_line();
    throw_if_signalled();
    if (!line) {
      if (wait == KeyWait::before_end) return {};
      input_ended();
    }
    return *line;
  }
  for (;;) {
    machine_.keyboard.awaiting(Keyboard::Wait::key);
    Key key = machine_.keyboard.read_key(true);
    throw_if_signalled();
    switch (key.kind) {
      case Key::Kind::character: return key.bytes;
      case Key::Kind::enter: return "\r";
      case Key::Kind::backspace: return "\x08";
      case Key::Kind::down_arrow: return std::string(1, kDownArrowCode);
      case Key::Kind::unmappable: return "?";
      // Keys with no code of the old machine's own: any key ends the wait all the same.
      case Key::Kind::left_arrow:
      case Key::Kind::right_arrow:
      case Key::Kind::erase_answer: return "?";
      case Key::Kind::interrupt: end_program(kStatusInterrupt, "interrupted");
      case Key::Kind::end_of_input:
        if (wait == KeyWait::before_end) return {};
        input_ended();
      case Key::Kind::none: break;
    }
  }
}

void Console::drain_keys() {
  throw_if_signalled();
  if (machine_.keyboard.gives_lines()) return;
  for (;;) {
    Key key = machine_.keyboard.read_key(false);
    if (key.kind == Key::Kind::interrupt) end_program(kStatusInterrupt, "interrupted");
    if (key.kind == Key::Kind::none || key.kind == Key::Kind::end_of_input) return;
  }
}

void Console::beep() {
  throw_if_signalled();
  shown().beep();
}

void Console::plot(float x, float y, int colour) {
  graphics_.plot(pixel_coordinate(x), pixel_coordinate(y), colour);
  if (graphics_.revision() % kPlotsPerRefresh == 0) refresh(false);
}

// The display is refreshed after the same pixels as when each is plotted by itself, so that a
// write that fails at a refresh leaves the same pixels drawn.
void Console::plot_row(float x, float y, const std::uint8_t* colours, int count) {
  const int left = pixel_coordinate(x);
  const int row = pixel_coordinate(y);
  const bool inside = left >= 0 && left + count <= kPixelWidth && row >= 0 && row < kPixelHeight;
  if (!inside) {
    for (int i = 0; i < count; ++i)
      plot(static_cast<float>(left + i), static_cast<float>(row), colours[i]);
    return;
  }
  // A display refreshed only before waits draws nothing at the refreshes between.
  if (refresh_only_before_waits_) {
    graphics_.plot_row(left, row, colours, count);
    return;
  }
  for (int done = 0; done < count;) {
    const auto to_refresh =
        static_cast<int>(kPlotsPerRefresh - graphics_.revision() % kPlotsPerRefresh);
    const int part = std::min(count - done, to_refresh);
    graphics_.plot_row(left + done, row, colours + done, part);
    done += part;
    if (part == to_refresh) refresh(false);
  }
}

std::string Console::time_of_day() { return machine_.clock.time_of_day(); }

float Console::random_fraction() { return machine_.random.fraction(); }

// A wait ends what was drawn before it: what follows is a new stroke (GraphicsPlane::stroke).
void Console::refresh(bool waiting) {
  if (!waiting && refresh_only_before_waits_) return;
  // A refresh that does not wait draws the planes as they are, and so tells nothing that would
  // keep a repeated line from being passed over.
  shown(waiting, /*tells=*/waiting).refresh(text_, graphics_, waiting);
  if (waiting) graphics_.start_stroke();
}

// The files are settled before the user can see anything, so that a buffered write that fails
// ends the run before the screen shows more than it did when every write went out at once. A
// display that tells of its visible changes has the files flushed at those; the rest are shown
// everything, and so have every write that may fail sent on before each change.
Display& Console::shown(bool before_a_wait, bool tells) {
  if (before_a_wait) {
    const Keyboard& keyboard = machine_.keyboard;
    machine_.files.settle(!(keyboard.gives_lines() && keyboard.line_typed_ahead()));
  } else if (!display_tells_changes_) {
    machine_.files.flush_writes_that_may_fail();
  }
  tell_pending_place();
  if (tells) ++told_;
  return machine_.display;
}

void Console::input_ended() { fail("the input ended before the run was finished"); }

}  // namespace krsx
