#include "console/clock_random.h"

#include <cstdio>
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

namespace {

// 24 random bits give every float step in [0, 1) without ever reaching 1.
float fraction_of(std::uint32_t bits) { return static_cast<float>(bits >> 8) / 16777216.0f; }

}  // namespace

// mt19937 gives 32-bit numbers, whatever wider type holds them.
float SystemRandom::fraction() { return fraction_of(static_cast<std::uint32_t>(engine_())); }

float SeededSource::fraction() { return fraction_of(static_cast<std::uint32_t>(engine_())); }

std::string SeededSource::time_of_day() {
  constexpr std::uint32_t kSecondsPerDay = 24 * 60 * 60;
  const auto seconds = static_cast<std::uint32_t>(engine_() % kSecondsPerDay);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return buffer;
}

}  // namespace krsx
