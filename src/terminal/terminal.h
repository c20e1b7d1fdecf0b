// The terminal that the raw keyboard and the terminal display share. It switches a terminal to
// raw mode and keeps the modes it found, so that restore() can give them back. restore() is
// called by the front ends when they close; as a last resort it also runs at exit and from
// std::terminate, so a run that ends in any way leaves a usable terminal. With restore() the
// display's leave sequence (reset colours, show the cursor, put it below the screen) is written
// once unless the display has already left properly.
//
// Raw mode keeps Ctrl-C as SIGINT, so a run can be interrupted while it works and never reads
// the keyboard; the suspend and quit keys are switched off, since a stopped or core-dumped run
// could not give the terminal back.
//
// A run that leaves the terminal in its own line mode (a transcript, a window) cannot place the
// cursor: the terminal has echoed a ^C or an unfinished answer when the run is stopped.
// message_lead() gives what standard error needs first so that a message starts at column 1.
//
// A change of the terminal's size is not noted here: the display and the keyboard of a front end
// share a ResizeWatch (resize_watch.h).
#pragma once

#include <string>

namespace krsx {

// Waits until fd has input or timeout_ms passes (-1: no limit), as poll() does, and returns its
// count. A signal that ends the run ends it here by throw_if_signalled(), also one that arrived
// just before the wait (while a prompt was being drawn), which a plain poll() or read() would
// miss until the next key; the signals are held back from the check until the wait has begun.
// With wake_on_resize, a change of size, also one just before the wait, returns -1 with errno
// EINTR, so that the caller lets the display redraw.
int wait_for_input(int fd, int timeout_ms, bool wake_on_resize);

// A non-blocking file description of its own for the terminal behind fd, so that O_NONBLOCK does
// not reach the shell that shares fd; -1 when it cannot be opened.
int open_nonblocking_copy(int fd);

class Terminal {
 public:
  static Terminal& instance();

  // Raw mode on fd; false when fd is no terminal. Only the first call saves the original modes.
  bool enter_raw(int fd);
  // Bytes that leave the display in a state fit for the shell; written to fd by restore().
  void set_leave_sequence(int fd, std::string bytes);
  // The display has left properly: restore() writes no leave sequence.
  void clear_leave_sequence();
  // Gives back the original modes (and writes a pending leave sequence). Repeating it is harmless.
  void restore();

  // The line of a terminal in line mode was left unfinished (its input ended mid-answer).
  void note_line_left_open() { line_left_open_ = true; }
  // A line end when standard error is a terminal whose cursor may stand behind text: the run
  // used it in line mode and ended by a signal (status 128 and above) or with a line left open.
  std::string message_lead(int status) const;

 private:
  Terminal() = default;
  void install_last_resort();

  bool raw_ = false;
  bool ever_raw_ = false;
  bool line_left_open_ = false;
  int raw_fd_ = -1;
  int leave_fd_ = -1;
  std::string leave_sequence_;
  bool last_resort_installed_ = false;
};

}  // namespace krsx
