// Indices from the ints the code counts in. The machine's rows, columns and course positions are
// 1-based ints, pixels and most counts 0-based ints, whole and in range by construction; a
// container wants an unsigned index. These are the one checked conversion, instead of a cast or
// a silent sign change at each use. The checks are asserts: they cost nothing in a release build
// and stop a debug or sanitizer build at the first index out of range.
#pragma once

#include <cassert>
#include <cstddef>

namespace krsx {

// A 0-based int as an index; it is never negative.
constexpr std::size_t as_index(int n) {
  assert(n >= 0);
  return static_cast<std::size_t>(n);
}

// The 0-based index of the 1-based place n (a row, a column, a course position).
constexpr std::size_t place_index(int n) {
  assert(n >= 1);
  return static_cast<std::size_t>(n - 1);
}

// The element at the 1-based place n of an array or a vector.
template <typename Container>
constexpr auto& at_place(Container& items, int n) {
  assert(n >= 1 && static_cast<std::size_t>(n) <= items.size());
  return items[place_index(n)];
}

}  // namespace krsx
