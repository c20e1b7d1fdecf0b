// The time of day and the random source, behind interfaces so that tests fix them.
#pragma once

#include <cstdint>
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
