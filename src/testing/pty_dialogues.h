// The first answers of the two programs in a pseudo-terminal, shared by the tests that stop or
// resize a run part way through, and the ways a person stops one there. Each walk waits for
// every prompt before typing its answer and says which prompt did not come, with the screen.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include "testing/pty_screen.h"

namespace krsx::test {

// The course maker: eight libraries, Y to create KRSX.MAK, up to the SELECT prompt of the first
// candidate of course 1.
::testing::AssertionResult course_maker_at_first_candidate(PtyScreen& screen);

// The library maker: series 0, Enter at the question about course 1 (it is made).
::testing::AssertionResult library_maker_past_course_1(PtyScreen& screen);

// A signal that stops a run, the exit status the run ends with and the reason given for it.
struct StopCase {
  const char* name;
  int signal_number;
  int status;
  const char* reason;
};

// The interrupt key and a termination from outside.
inline constexpr StopCase kCtrlCAndSigterm[] = {{"Ctrl-C", SIGINT, 130, "interrupted"},
                                                {"SIGTERM", SIGTERM, 143, "terminated"}};

// SIGINT is typed as Ctrl-C: on the terminal it is the interrupt key, which reaches the program
// as SIGINT even while it does not read the keyboard. Other signals come from outside.
void deliver(PtyScreen& screen, int signal_number);

}  // namespace krsx::test
