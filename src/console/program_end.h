// How a run ends. Deep inside a procedure the dialogue may end the program; that unwinds as a
// ProgramEnd to main, so that every file is closed by its owner on the way out.
#pragma once

#include <string>

namespace krsx {

inline constexpr int kStatusDone = 0;     // every end that the dialogue offers
inline constexpr int kStatusFailure = 1;  // a file error, damaged input, input ended early
inline constexpr int kStatusInterrupt = 130;

struct ProgramEnd {
  int status = kStatusDone;
  // Shown on standard error after the terminal is restored. Empty for most of the dialogue's own
  // ends; one of them gives a hint (the course maker without KRSXLIB.HED, status 0).
  std::string reason;
  // An abnormal end removes the unfinished output file.
  bool abnormal() const { return status != kStatusDone; }
};

[[noreturn]] void end_program(int status = kStatusDone, std::string reason = {});
[[noreturn]] void fail(std::string reason);

}  // namespace krsx
