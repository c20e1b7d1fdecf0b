#include "console/clock_random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace krsx {
namespace {

// What a seeded source gives, fractions and times in one sequence, as the course maker asks.
std::vector<std::string> readings(std::uint32_t seed) {
  SeededSource source(seed);
  std::vector<std::string> out;
  for (int i = 0; i < 50; ++i) {
    out.push_back(std::to_string(source.fraction()));
    out.push_back(source.time_of_day());
  }
  return out;
}

TEST(SeededSourceTest, TheSeedFixesEveryFractionAndTimeOfDay) {
  EXPECT_EQ(readings(42), readings(42));
  EXPECT_NE(readings(42), readings(43));
  SeededSource source(7);
  for (int i = 0; i < 2000; ++i) {
    const float fraction = source.fraction();
    ASSERT_GE(fraction, 0.0f);
    ASSERT_LT(fraction, 1.0f);
    const std::string time = source.time_of_day();
    ASSERT_EQ(time.size(), 8u) << time;
    ASSERT_EQ(time[2], ':');
    ASSERT_EQ(time[5], ':');
    ASSERT_LT(std::stoi(time.substr(0, 2)), 24) << time;
    ASSERT_LT(std::stoi(time.substr(3, 2)), 60) << time;
    ASSERT_LT(std::stoi(time.substr(6, 2)), 60) << time;
  }
  // mt19937 is the same everywhere: the first reading of seed 5489 (its default) is fixed.
  SeededSource standard(5489);
  EXPECT_FLOAT_EQ(standard.fraction(), static_cast<float>(3499211612u >> 8) / 16777216.0f);
}

}  // namespace
}  // namespace krsx
