// krsxtool: inspects, checks and renders series data files and library file sets.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "console/program_end.h"
#include "console/signals.h"
#include "tool/commands.h"

namespace {

// Standard output through write(2), so that a failure keeps its cause: the report is what the
// tool is run for, and one that could not be written is a failed run.
class StandardOutput : public std::streambuf {
 public:
  StandardOutput() { setp(buffer_, buffer_ + sizeof buffer_); }
  ~StandardOutput() override { sync(); }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    const char* from = pbase();
    while (from < pptr() && error_ == 0) {
      const ssize_t written = ::write(STDOUT_FILENO, from, static_cast<std::size_t>(pptr() - from));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        error_ = written < 0 ? errno : ENOSPC;
        break;
      }
      from += written;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return error_ == 0 ? 0 : -1;
  }

 private:
  char buffer_[64 * 1024];
  int error_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  krsx::install_tool_signal_handlers();
  StandardOutput buffer;
  std::ostream out(&buffer);
  // A problem on standard error comes after the report before it, also in a terminal that shows
  // both streams.
  std::cerr.tie(&out);
  // Untied before out is gone: the library flushes standard error's tied stream again at exit.
  struct Untie {
    ~Untie() { std::cerr.tie(nullptr); }
  } untie;
  krsx::tool::Arguments args(argv + 1, argv + argc);
  int status = krsx::tool::kSound;
  try {
    status = krsx::tool::run_tool(args, out, std::cerr);
  } catch (const krsx::ProgramEnd& end) {
    // Only a signal that came while a whole file was written ends a command this way; that file
    // is gone by now, and the tool ends as the signal would have ended it.
    out.flush();
    krsx::end_by_signal(end.status - 128);
  }
  out.flush();
  if (buffer.error() != 0) {
    std::cerr << "krsxtool: standard output: cannot write: " << std::strerror(buffer.error())
              << "\n";
    return krsx::tool::kProblems;
  }
  return status;
}
