// A seeded source of small random choices for the generator. The engine's output sequence is fixed
// by the language standard; the mapping to ranges is our own, so a seed gives the same series on
// every compiler and library.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace krsx::generator {

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}

  // 0 .. n-1; n must be at least 1.
  int below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
  // low .. high inclusive.
  int between(int low, int high) { return low + below(high - low + 1); }
  // True in about percent out of 100 calls.
  bool chance(int percent) { return below(100) < percent; }

  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
  }

  template <typename T>
  void shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) {
      std::size_t j = static_cast<std::size_t>(below(static_cast<int>(i)));
      std::swap(items[i - 1], items[j]);
    }
  }

 private:
  std::mt19937 engine_;
};

}  // namespace krsx::generator
