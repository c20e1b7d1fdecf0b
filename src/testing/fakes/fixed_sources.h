// A clock and a random source for tests: they give the listed times and fractions in turn.
#pragma once

#include <string>
#include <vector>

#include "console/clock_random.h"

namespace krsx {

// Gives the listed times in turn and keeps the last one.
class FixedClock : public Clock {
 public:
  explicit FixedClock(std::vector<std::string> times) : times_(std::move(times)) {}
  std::string time_of_day() override;

 private:
  std::vector<std::string> times_;
  std::size_t next_ = 0;
};

// Gives the listed fractions in turn, over and over.
class ScriptedRandom : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<float> fractions) : fractions_(std::move(fractions)) {}
  float fraction() override;

 private:
  std::vector<float> fractions_;
  std::size_t next_ = 0;
};

}  // namespace krsx
