#include "console/clock_random.h"

#include <ctime>

namespace krsx {
namespace {

// "HH:MM:SS", as strftime's "%H:%M:%S" writes it, without the formatting machinery: the auto
// mode asks for the time at every draw.
std::string clock_text(unsigned hours, unsigned minutes, unsigned seconds) {
  std::string text = "00:00:00";
  auto two_digits = [&](std::size_t at, unsigned value) {
    text[at] = static_cast<char>('0' + value / 10 % 10);
    text[at + 1] = static_cast<char>('0' + value % 10);
  };
  two_digits(0, hours);
  two_digits(3, minutes);
  two_digits(6, seconds);
  return text;
}

}  // namespace

std::string SystemClock::time_of_day() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return clock_text(static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                    static_cast<unsigned>(local.tm_sec));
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
  return clock_text(seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // namespace krsx
