// failure_of: the reason of the failure an action ends with (a ProgramEnd of status 1), for tests
// of the machine's services; a test failure, and "", when the action ends no run or ends it
// otherwise.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "console/program_end.h"

namespace krsx::test {

inline std::string failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, kStatusFailure);
    return end.reason;
  }
  ADD_FAILURE() << "no failure";
  return {};
}

}  // namespace krsx::test
