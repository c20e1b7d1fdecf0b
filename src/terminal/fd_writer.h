// Writes all of a byte string to a file descriptor, retrying after interruptions and short
// writes. A descriptor that fails (a closed pipe, a terminal that went away) is given up: the
// writer only keeps the cause, and the front end decides (a terminal display goes on without a
// terminal, a transcript that cannot be written ends the run).
#pragma once

#include <string_view>

namespace krsx {

class FdWriter {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  int fd() const { return fd_; }
  bool broken() const { return broken_; }
  // The error number of the failure that broke it (ENOSPC for a write that took nothing).
  int error() const { return error_; }
  void write_all(std::string_view bytes);

 private:
  int fd_;
  bool broken_ = false;
  int error_ = 0;
};

}  // namespace krsx
