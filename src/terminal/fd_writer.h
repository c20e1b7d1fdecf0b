// Writes all of a byte string to a file descriptor, retrying after interruptions and short
// writes. A descriptor that fails (a closed pipe, a terminal that went away) is given up silently:
// a front end must never end the run because nobody is watching any more.
#pragma once

#include <string_view>

namespace krsx {

class FdWriter {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  int fd() const { return fd_; }
  bool broken() const { return broken_; }
  void write_all(std::string_view bytes);

 private:
  int fd_;
  bool broken_ = false;
};

}  // namespace krsx
