#include "console/clock_random.h"

#include <ctime>

namespace krsx {

std::string SystemClock::time_of_day() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%H:%M:%S", &local);
  return buffer;
}

SystemRandom::SystemRandom() : engine_(std::random_device{}()) {}

float SystemRandom::fraction() {
  // 24 random bits give every float step in [0, 1) without ever reaching 1.
  return static_cast<float>(engine_() >> 8) / 16777216.0f;
}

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
