// The time of day and the random source, behind interfaces so that tests fix them.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace krsx {

class Clock {
 public:
  virtual ~Clock() = default;
  // "HH:MM:SS", 24-hour clock.
  virtual std::string time_of_day() = 0;
};

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Uniform in [0, 1).
  virtual float fraction() = 0;
};

class SystemClock : public Clock {
 public:
  std::string time_of_day() override;
};

class SystemRandom : public RandomSource {
 public:
  SystemRandom();
  float fraction() override;

 private:
  std::mt19937 engine_;
};

// A random source and a clock that draw from one generator, so that a seed fixes every random
// fraction and every reading of the time, in turn, on every machine: the generator (mt19937)
// and the way its numbers become fractions and times are fixed.
class SeededSource : public RandomSource, public Clock {
 public:
  explicit SeededSource(std::uint32_t seed) : engine_(seed) {}
  float fraction() override;
  // A time of day from 00:00:00 to 23:59:59.
  std::string time_of_day() override;

 private:
  std::mt19937 engine_;
};

// The clock and the random source of a run: the system's, or with a seed one seeded source for
// both, so that the same answers make the same run again.
class RunSources {
 public:
  explicit RunSources(std::optional<std::uint32_t> seed) {
    if (seed) seeded_.emplace(*seed);
  }
  Clock& clock() { return seeded_ ? static_cast<Clock&>(*seeded_) : system_clock_; }
  RandomSource& random() { return seeded_ ? static_cast<RandomSource&>(*seeded_) : system_random_; }

 private:
  SystemClock system_clock_;
  SystemRandom system_random_;
  std::optional<SeededSource> seeded_;
};

}  // namespace krsx
