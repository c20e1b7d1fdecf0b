// The first answers of the two programs in a pseudo-terminal, shared by the tests that stop or
// resize a run part way through, and the ways a person stops one there. Each walk waits for
// every prompt before typing its answer and says which prompt did not come, with the screen.
#pragma once

#include <gtest/gtest.h>

#include "support/pty_screen.h"

namespace krsx::test {

// The course maker: eight libraries, Y to create KRSX.MAK, up to the SELECT prompt of the first
// candidate of course 1.
::testing::AssertionResult course_maker_at_first_candidate(PtyScreen& screen);

// The library maker: series 0, Enter at the question about course 1 (it is made).
::testing::AssertionResult library_maker_past_course_1(PtyScreen& screen);

// SIGINT is typed as Ctrl-C: on the terminal it is the interrupt key, which reaches the program
// as SIGINT even while it does not read the keyboard. Other signals come from outside.
void deliver(PtyScreen& screen, int signal_number);

}  // namespace krsx::test
