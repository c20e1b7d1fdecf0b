#include "console/console.h"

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

Console::Console(Machine machine) : machine_(machine) {}

void Console::clear_screen() {
  throw_if_signalled();
  text_.clear();
  shown().cursor_moved();
  refresh(false);
}

void Console::locate(int row, int column) {
  throw_if_signalled();
  text_.locate(row, column);
  shown().cursor_moved();
}

void Console::set_colour(int colour) { text_.set_colour(colour); }

void Console::print(std::string_view sjis_bytes) {
  throw_if_signalled();
  if (sjis_bytes.empty()) return;
  shown().printed(sjis_bytes);
  text_.put(sjis_bytes);
  refresh(false);
}

void Console::print_line(std::string_view sjis_bytes) {
  print(sjis_bytes);
  shown().line_ended();
  text_.new_line();
  refresh(false);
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

std::string Console::edit_line(bool down_arrow_answers) {
  std::vector<TypedCharacter> typed;
  std::size_t bytes = 0;
  for (;;) {
    refresh(true);
    machine_.keyboard.awaiting(Keyboard::Wait::line);
    Key key = machine_.keyboard.read_key(true);
    throw_if_signalled();
    switch (key.kind) {
      case Key::Kind::character:
        if (bytes + key.bytes.size() > kMaxLineBytes) {
          beep();
          break;
        }
        typed.push_back({key.bytes, text_.cursor_row(), text_.cursor_column()});
        bytes += key.bytes.size();
        echo(key.bytes);
        break;
      case Key::Kind::backspace:
        if (!typed.empty()) {
          const TypedCharacter& last = typed.back();
          text_.locate(last.row, last.column);
          text_.put(std::string(as_index(display_width(last.bytes)), ' '));
          text_.locate(last.row, last.column);
          bytes -= last.bytes.size();
          typed.pop_back();
        }
        break;
      case Key::Kind::enter: {
        std::string line;
        for (const auto& c : typed) line += c.bytes;
        return line;
      }
      case Key::Kind::down_arrow:
        if (down_arrow_answers) return std::string(1, kDownArrowCode);
        break;
      case Key::Kind::unmappable:
        beep();
        break;
      case Key::Kind::interrupt:
        end_program(kStatusInterrupt, "interrupted");
      case Key::Kind::end_of_input:
        input_ended();
      case Key::Kind::none:
        break;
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

std::string Console::time_of_day() { return machine_.clock.time_of_day(); }

float Console::random_fraction() { return machine_.random.fraction(); }

void Console::refresh(bool waiting) { shown(waiting).refresh(text_, graphics_, waiting); }

// The files are settled before the user can see anything, so that a buffered write that fails
// ends the run before the screen shows more than it did when every write went out at once.
Display& Console::shown(bool before_a_wait) {
  if (before_a_wait) {
    machine_.files.settle();
  } else {
    machine_.files.flush();
  }
  return machine_.display;
}

void Console::input_ended() { fail("the input ended before the run was finished"); }

}  // namespace krsx
