/*
 * Both sources step an index through their list: the clock stops at the last time, the random
 * source wraps round, and an empty list gives a constant.
 */
#include "testing/fakes/fixed_sources.h"

#include <algorithm>

namespace krsx {

std::string FixedClock::time_of_day() {
  if (times_.empty()) return "00:00:00";
  const std::string& time = times_[std::min(next_, times_.size() - 1)];
  if (next_ < times_.size()) ++next_;
  return time;
}

float ScriptedRandom::fraction() {
  if (fractions_.empty()) return 0.0f;
  float value = fractions_[next_ % fractions_.size()];
  ++next_;
  return value;
}

}  // namespace krsx
