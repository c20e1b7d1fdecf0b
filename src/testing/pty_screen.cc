/*
 * Runs a program on a pseudo-terminal and keeps its screen for tests to query. Output is taken
 * only inside calls that reach pump, which appends it to output_, feeds the emulator and writes
 * the emulator's replies back. The waits alternate a look at the screen with check_exit, whose
 * exited_ flag also holds back signals and replies once the program has been reaped. The
 * emulator's cells come from libvterm or, without it, are blank; the row and text queries are
 * shared by both builds and rest on cell_text and cursor.
 */
#include "testing/pty_screen.h"

#include "testing/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#ifdef KRSX_HAVE_VTERM
#include <vterm.h>
#endif

namespace krsx::test {

namespace {

// The machine's colour numbers and the ANSI palette's differ in the order of red and blue; the
// mapping is its own inverse.
constexpr int kAnsiToMachine[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The size of the code point picks the length; the first byte holds the top bits and each later
// byte six more. U+30B3 takes the three-byte branch: 0xE0 | 0x3, 0x80 | 0x02 and 0x80 | 0x33 give
// E3 82 B3.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Both ends are inclusive: on a 25x80 screen 25,80 passes, while 0,1 and 26,1 throw.
void check_position(int row, int column, int rows, int columns) {
  if (row < 1 || row > rows || column < 1 || column > columns) {
    throw std::out_of_range("screen position " + std::to_string(row) + "," +
                            std::to_string(column) + " outside the screen");
  }
}

}  // namespace

#ifdef KRSX_HAVE_VTERM

struct EmulatedScreen::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  std::string replies;
  bool cursor_visible = true;

  // Replies are only collected here, since the emulator does not know the pseudo-terminal; pump
  // fetches them with take_replies after feeding.
  static void on_output(const char* bytes, size_t length, void* user) {
    static_cast<Impl*>(user)->replies.append(bytes, length);
  }
  static int on_termprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Impl*>(user)->cursor_visible = value->boolean;
    return 1;
  }

  // libvterm counts from 0, so position 1,1 becomes 0,0. The caller must have checked the range.
  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &c);
    return c;
  }

  // `background` tells which field of the cell the colour was read from, not how it is shown:
  // libvterm flags the default foreground and the default background separately.
  int machine_colour(VTermColor colour, bool background) const {
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour)) {
      return -1;
    }
    // The remainder folds the bright colours onto the plain ones: bright red, index 9, becomes 1
    // and then the machine's 4.
    if (VTERM_COLOR_IS_INDEXED(&colour)) return kAnsiToMachine[colour.indexed.idx % 8];
    // A colour given as RGB counts only when it equals one of the first eight palette entries
    // exactly; anything else ends as -1, like a default colour.
    for (int index = 0; index < 8; ++index) {
      VTermColor candidate;
      vterm_color_indexed(&candidate, index);
      vterm_screen_convert_color_to_rgb(screen, &candidate);
      if (candidate.rgb.red == colour.rgb.red && candidate.rgb.green == colour.rgb.green &&
          candidate.rgb.blue == colour.rgb.blue) {
        return kAnsiToMachine[index];
      }
    }
    return -1;
  }
};

bool EmulatedScreen::available() { return true; }

EmulatedScreen::EmulatedScreen(int rows, int columns)
    : impl_(std::make_unique<Impl>()), rows_(rows), columns_(columns) {
  impl_->vt = vterm_new(rows, columns);
  vterm_set_utf8(impl_->vt, 1);
  vterm_output_set_callback(impl_->vt, &Impl::on_output, impl_.get());
  impl_->screen = vterm_obtain_screen(impl_->vt);
  // Static because libvterm keeps the pointer to this table rather than a copy, so it must outlive
  // every emulator.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &Impl::on_termprop;
    return c;
  }();
  // Registered before the reset, so that the cursor visibility which the reset sets is reported to
  // on_termprop as well.
  vterm_screen_set_callbacks(impl_->screen, &callbacks, impl_.get());
  vterm_screen_reset(impl_->screen, 1);
}

EmulatedScreen::~EmulatedScreen() { vterm_free(impl_->vt); }

void EmulatedScreen::feed(std::string_view bytes) {
  vterm_input_write(impl_->vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(impl_->screen);
}

void EmulatedScreen::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(impl_->vt, rows, columns);
  vterm_screen_flush_damage(impl_->screen);
}

std::string EmulatedScreen::cell_text(int row, int column) const {
  check_position(row, column, rows_, columns_);
  VTermScreenCell c = impl_->cell(row, column);
  // libvterm marks the second cell of a wide character with -1. Returning nothing for it lets a
  // row be joined cell by cell with each character appearing once.
  if (c.chars[0] == static_cast<std::uint32_t>(-1)) return "";
  if (c.chars[0] == 0) return " ";
  std::string out;
  // One cell can hold a base character followed by combining marks; the list ends at a zero or
  // when the array is full.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
    append_utf8(out, c.chars[i]);
  return out;
}

int EmulatedScreen::cell_width(int row, int column) const {
  check_position(row, column, rows_, columns_);
  return impl_->cell(row, column).width == 2 ? 2 : 1;
}

int EmulatedScreen::colour_at(int row, int column) const {
  check_position(row, column, rows_, columns_);
  VTermScreenCell c = impl_->cell(row, column);
  // Reverse video swaps the two colours on display, so the visible foreground is the stored
  // background. The flag follows the swap to keep the default test on the matching field.
  return impl_->machine_colour(c.attrs.reverse ? c.bg : c.fg, c.attrs.reverse);
}

int EmulatedScreen::background_at(int row, int column) const {
  check_position(row, column, rows_, columns_);
  VTermScreenCell c = impl_->cell(row, column);
  return impl_->machine_colour(c.attrs.reverse ? c.fg : c.bg, !c.attrs.reverse);
}

ScreenCursor EmulatedScreen::cursor() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
  return ScreenCursor{pos.row + 1, pos.col + 1, impl_->cursor_visible};
}

#else  // no libvterm: a screen that stays blank

// Keeps `replies` although nothing fills it, so that take_replies compiles for both builds.
struct EmulatedScreen::Impl {
  std::string replies;
};

bool EmulatedScreen::available() { return false; }
EmulatedScreen::EmulatedScreen(int rows, int columns)
    : impl_(std::make_unique<Impl>()), rows_(rows), columns_(columns) {}
EmulatedScreen::~EmulatedScreen() = default;
void EmulatedScreen::feed(std::string_view) {}
void EmulatedScreen::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
}
std::string EmulatedScreen::cell_text(int row, int column) const {
  // Positions are still checked, so a wrong row or column throws in this build too.
  check_position(row, column, rows_, columns_);
  return " ";
}
int EmulatedScreen::cell_width(int, int) const { return 1; }
int EmulatedScreen::colour_at(int, int) const { return -1; }
int EmulatedScreen::background_at(int, int) const { return -1; }
ScreenCursor EmulatedScreen::cursor() const { return {}; }

#endif

std::string EmulatedScreen::take_replies() {
  std::string out;
  // The swap leaves the store empty, so a reply is handed out once and cannot be sent to the
  // program twice.
  out.swap(impl_->replies);
  return out;
}

namespace {

std::string untrimmed_row(const EmulatedScreen& screen, int row) {
  std::string out;
  for (int column = 1; column <= screen.columns(); ++column) out += screen.cell_text(row, column);
  return out;
}

}  // namespace

std::string EmulatedScreen::row_text(int row) const {
  check_position(row, 1, rows_, columns_);
  std::string out = untrimmed_row(*this, row);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Stops one column short of the cursor: with "? " in columns 1 and 2 and the cursor at 3, the
// result is "? ", its trailing blank kept for wait_for_prompt to match.
std::string EmulatedScreen::text_before_cursor() const {
  ScreenCursor at = cursor();
  std::string out;
  for (int column = 1; column < at.column && column <= columns_; ++column)
    out += cell_text(at.row, column);
  return out;
}

std::string EmulatedScreen::dump() const {
  std::string out = "\n";
  for (int row = 1; row <= rows_; ++row) {
    out += (row < 10 ? " " : "") + std::to_string(row) + "|" + row_text(row) + "\n";
  }
  return out;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool EmulatedScreen::contains(std::string_view utf8) const {
  for (int row = 1; row <= rows_; ++row) {
    if (untrimmed_row(*this, row).find(utf8) != std::string::npos) return true;
  }
  return false;
}

PtyScreen::PtyScreen(const std::filesystem::path& directory, const std::string& program,
                     const std::vector<std::string>& args) {
  start(directory, program, args, Options{});
}

PtyScreen::PtyScreen(const std::filesystem::path& directory, const std::string& program,
                     const std::vector<std::string>& args, const Options& options) {
  start(directory, program, args, options);
}

void PtyScreen::start(const std::filesystem::path& directory, const std::string& program,
                      const std::vector<std::string>& args, const Options& options) {
  screen_ = std::make_unique<EmulatedScreen>(options.rows, options.columns);
  // argv holds pointers into these strings, so the vector must be complete before the pointers are
  // taken and must not change until the exec.
  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::map<std::string, std::string> environment{{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  // Applied after the defaults, so a caller's TERM or LANG wins.
  for (const auto& [name, value] : options.environment) environment[name] = value;
  std::string dir = directory.string();

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  // The child gets the new terminal as its controlling terminal, which is what turns a typed
  // Ctrl-C into SIGINT. The size is set at creation, so the program sees it from its first query.
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // The folder changes before the exec, so a relative program path is resolved against the new
    // folder. _exit skips the exit handlers and stream buffers copied from the test process.
    if (::chdir(dir.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyScreen::~PtyScreen() {
  // The program and anything it started (a shell's children, script's program).
  if (pid_ > 0 && !exited_) end_process_tree(pid_);
  if (master_ >= 0) ::close(master_);
}

void PtyScreen::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      // A write may accept only part of the bytes; the rest goes round the loop again.
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The program is not reading; take its output meanwhile so that it cannot block on us.
      pump(10ms);
    } else {
      throw std::runtime_error("cannot write to the pseudo-terminal");
    }
  }
}

void PtyScreen::type_line(std::string_view utf8) {
  send(utf8);
  send("\r");
}

// The timeout covers only the wait for the first bytes. The master is non-blocking, so the loop
// then reads until EAGAIN and returns without waiting for more.
bool PtyScreen::pump(std::chrono::milliseconds timeout) {
  if (output_closed_) return false;
  pollfd fd{master_, POLLIN, 0};
  int ready = ::poll(&fd, 1, static_cast<int>(timeout.count()));
  if (ready <= 0) return false;
  bool got = false;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
      screen_->feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EIO (or end of file): every process has closed the terminal.
    if (n == 0 || errno != EAGAIN) output_closed_ = true;
    break;
  }
  // Answers go back in the same call, because a program that asked for the cursor position may be
  // blocked until it reads one.
  std::string replies = screen_->take_replies();
  if (!replies.empty() && !exited_) {
    ssize_t ignored = ::write(master_, replies.data(), replies.size());
    (void)ignored;
  }
  return got;
}

// WNOHANG makes this a poll. The status can be collected only once, hence the early return when
// exited_ is set.
void PtyScreen::check_exit() {
  if (exited_) return;
  int status;
  pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done != pid_) return;
  // Set before the drain below, so that pump does not write replies to a program that has gone.
  exited_ = true;
  // Follows the shell's convention: a program killed by SIGTERM, signal 15, gives 143.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Everything the program wrote is in the terminal's buffer by now.
  while (pump(0ms)) {}
}

bool PtyScreen::wait_until(const std::function<bool()>& shown, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (shown()) return true;
    check_exit();
    // check_exit may have just drained the last output, so the condition gets a final look after
    // the exit.
    if (exited_) return shown();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    // Waiting in slices of at most 50 ms keeps the exit check running while the program is silent.
    // Once the output is closed pump returns at once, and the sleep prevents a busy loop until the
    // exit can be collected.
    if (!pump(std::min(left, 50ms)) && output_closed_) std::this_thread::sleep_for(5ms);
  }
}

bool PtyScreen::wait_for_text(std::string_view utf8, std::chrono::milliseconds timeout) {
  return wait_until([&] { return screen_->contains(utf8); }, timeout);
}

bool PtyScreen::wait_for_prompt(std::string_view utf8, std::chrono::milliseconds timeout) {
  // Typed keys move the cursor on: after an echoed 8 the text ends in "? 8" and no longer matches
  // "? ".
  return wait_until([&] { return screen_->text_before_cursor().ends_with(utf8); }, timeout);
}

// Keeps pumping while it waits, since a program blocked on a full terminal buffer could not reach
// its exit.
bool PtyScreen::wait_for_exit(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    check_exit();
    if (exited_) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    if (!pump(std::min(left, 20ms)) && output_closed_) std::this_thread::sleep_for(5ms);
  }
}

void PtyScreen::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The quiet period counts from the call, so a program that prints nothing still takes the full
  // `quiet` time; each arrival starts it again.
  auto last_output = std::chrono::steady_clock::now();
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    if (now - last_output >= quiet || now >= deadline) return;
    if (pump(10ms)) last_output = std::chrono::steady_clock::now();
    check_exit();
  }
}

void PtyScreen::resize(int rows, int columns) {
  // The emulator changes first, so whatever the program redraws on SIGWINCH lands on a screen that
  // already has the new size.
  screen_->resize(rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

bool PtyScreen::line_mode() const {
  termios modes;
  if (::tcgetattr(master_, &modes) != 0) return false;
  // Both flags must be set; echo alone or canonical input alone gives false, as does a failed
  // query.
  return (modes.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
}

void PtyScreen::kill(int signal_number) {
  // After the exit has been collected the system may give the pid to another process, so no signal
  // is sent then.
  if (!exited_) ::kill(pid_, signal_number);
}

}  // namespace krsx::test
