/*
 * Walks two interactive programs through their opening questions on a PtyScreen and sends a
 * running one its stop signal. Both walks use answer_in_turn, which stops at the first prompt that
 * does not come, so no answer is typed at the wrong question. The screen dump travels in the
 * assertion result.
 */
#include "testing/pty_dialogues.h"

#include <signal.h>

#include <string>
#include <utility>
#include <vector>

namespace krsx::test {
namespace {

// Each prompt in turn, then its answer.
::testing::AssertionResult answer_in_turn(
    PtyScreen& screen, const std::vector<std::pair<std::string, std::string>>& steps) {
  for (const auto& [prompt, answer] : steps) {
    if (!screen.wait_for_prompt(prompt))
      return ::testing::AssertionFailure() << "no \"" << prompt << "\"" << screen.dump();
    screen.type_line(answer);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult course_maker_at_first_candidate(PtyScreen& screen) {
  auto answered = answer_in_turn(screen, {{"(8〜80)? ", "8"}, {"QUIT= Q? ", "Y"}});
  if (!answered) return answered;
  // Waited for but not answered: the program is left at this read for the caller.
  if (!screen.wait_for_prompt("SELECT ? "))
    return ::testing::AssertionFailure() << "no \"SELECT ? \"" << screen.dump();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult library_maker_past_course_1(PtyScreen& screen) {
  return answer_in_turn(
      screen, {{"(0-9,QUIT= Q)? ", "0"},
               {"コース　１をライブラリィ化しますか　(YES= ANY /Next= N/ QUIT= Q)? ", ""}});
}

void deliver(PtyScreen& screen, int signal_number) {
  if (signal_number == SIGINT) {
    screen.send("\x03");
  } else {
    screen.kill(signal_number);
  }
}

}  // namespace krsx::test
