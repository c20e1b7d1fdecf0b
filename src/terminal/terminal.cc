#include "terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <exception>

#include "terminal/fd_writer.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "terminal/resize_watch.h"

namespace krsx {
namespace {

termios original_modes;
std::terminate_handler previous_terminate = nullptr;

void restore_at_exit() { Terminal::instance().restore(); }

[[noreturn]] void restore_on_terminate() {
  Terminal::instance().restore();
  if (previous_terminate) previous_terminate();
  std::abort();
}

}  // namespace

Terminal& Terminal::instance() {
  static Terminal* terminal = new Terminal;  // never destroyed: the exit handler still needs it
  return *terminal;
}

bool Terminal::enter_raw(int fd) {
  termios modes;
  if (::tcgetattr(fd, &modes) != 0) return false;
  if (!raw_) {
    original_modes = modes;
    raw_fd_ = fd;
  }
  modes.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  modes.c_cc[VINTR] = 0x03;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  if (::tcsetattr(fd, TCSANOW, &modes) != 0) return false;
  raw_ = true;
  ever_raw_ = true;
  install_last_resort();
  return true;
}

std::string Terminal::message_lead(int status) const {
  // In raw mode the display has put the cursor at the start of a line itself.
  if (ever_raw_ || !::isatty(2)) return {};
  return status >= 128 || line_left_open_ ? "\n" : "";
}

void Terminal::set_leave_sequence(int fd, std::string bytes) {
  leave_fd_ = fd;
  leave_sequence_ = std::move(bytes);
  install_last_resort();
}

void Terminal::clear_leave_sequence() { leave_sequence_.clear(); }

void Terminal::restore() {
  if (!leave_sequence_.empty()) {
    FdWriter(leave_fd_).write_all(leave_sequence_);
    leave_sequence_.clear();
  }
  if (raw_) {
    // TCSADRAIN: what the display wrote last is still shown in the modes it was written for.
    ::tcsetattr(raw_fd_, TCSADRAIN, &original_modes);
    raw_ = false;
  }
}

int wait_for_input(int fd, int timeout_ms, bool wake_on_resize) {
  sigset_t held, previous;
  sigemptyset(&held);
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaddset(&held, number);
  ::sigprocmask(SIG_BLOCK, &held, &previous);
  // Held back, no signal can slip in between this look at the flags and the start of the wait;
  // ppoll lets them in again only while it waits.
  if (signal_pending() || (wake_on_resize && ResizeWatch::pending())) {
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    throw_if_signalled();
    errno = EINTR;
    return -1;
  }
  timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  pollfd ready{fd, POLLIN, 0};
  int count = ::ppoll(&ready, 1, timeout_ms < 0 ? nullptr : &limit, &previous);
  int error = errno;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return count;
}

int open_nonblocking_copy(int fd) {
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  return ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

void Terminal::install_last_resort() {
  if (last_resort_installed_) return;
  last_resort_installed_ = true;
  std::atexit(restore_at_exit);
  previous_terminate = std::set_terminate(restore_on_terminate);
}

}  // namespace krsx
