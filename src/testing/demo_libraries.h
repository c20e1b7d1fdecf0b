// The library file set that `make demo` makes, for end-to-end runs of the course maker: the
// generator's series of seeds 1 and 2 as KRSX.LB0 and KRSX.LB1, converted by the real library
// maker, KRSXLIB.HED and KRSXLIB.M01 to M16 in the folder. A row_edit, when given, changes every
// map row of both series first (a series of one road pattern).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace krsx::test {

::testing::AssertionResult write_demo_libraries(
    const std::filesystem::path& folder, const std::string& library_maker,
    const std::function<void(std::string& row)>& row_edit = {});

}  // namespace krsx::test
