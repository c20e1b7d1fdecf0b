#include "base/result.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace krsx {
namespace {

using Lines = std::vector<std::string>;

// The accessors of a Result held in a variable refer into it; those of a temporary give the
// value itself, so that nothing can refer into a Result that is gone.
static_assert(std::is_same_v<decltype(*std::declval<Result<Lines>&>()), Lines&>);
static_assert(std::is_same_v<decltype(*std::declval<const Result<Lines>&>()), const Lines&>);
static_assert(std::is_same_v<decltype(*std::declval<Result<Lines>>()), Lines>);
static_assert(std::is_same_v<decltype(std::declval<Result<Lines>>().value()), Lines>);
static_assert(std::is_same_v<decltype(std::declval<Result<Lines>>().error()), Error>);
static_assert(std::is_same_v<decltype(std::declval<Result<void>>().error()), Error>);
template <typename R>
concept HasArrow = requires(R&& result) {
  std::forward<R>(result)->size();
};
template <typename R>
concept HasStar = requires(R&& result) {
  *std::forward<R>(result);
};
static_assert(HasArrow<Result<Lines>&> && HasArrow<const Result<Lines>&>);
static_assert(!HasArrow<Result<Lines>> && !HasArrow<const Result<Lines>>);
static_assert(!HasStar<const Result<Lines>>);

Result<Lines> read_lines(bool ok) {
  if (!ok) return Error{"lines.txt: cannot be read"};
  return Lines{"first line, longer than any short string", "second line, just as long as that"};
}

// What a loop or a reference over a temporary Result reads is still there when it is read (a
// build with AddressSanitizer would stop at a dangling one).
TEST(Result, ALoopOrAReferenceOverATemporaryHoldsItsValue) {
  Lines seen;
  for (const std::string& line : *read_lines(true)) seen.push_back(line);
  EXPECT_EQ(seen, *read_lines(true));
  const Lines& kept = *read_lines(true);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1], "second line, just as long as that");
  const Error& error = read_lines(false).error();
  EXPECT_EQ(error.message, "lines.txt: cannot be read");
}

TEST(Result, AValueIsMovedOutOfATemporaryAndReferredToInAVariable) {
  Result<Lines> held = read_lines(true);
  held->push_back("third");
  EXPECT_EQ(held.value().size(), 3u);
  Lines taken = std::move(held).value();
  EXPECT_EQ(taken.back(), "third");
  EXPECT_EQ(read_lines(false).message(), "lines.txt: cannot be read");
  EXPECT_EQ(read_lines(true).message(), "");
}

}  // namespace
}  // namespace krsx
