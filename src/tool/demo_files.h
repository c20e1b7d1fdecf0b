// The files of the demo: two sound synthetic series ready for the library maker (KRSX.LB0 from
// the seed, KRSX.LB1 from the seed + 1) and, if asked, the library file set they give
// (KRSXLIB.HED from KRSX.LB0, KRSXLIB.M01 to KRSXLIB.M16), as the library maker would write it.
// krsxtool demo writes them into a folder, the page puts them among its files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace krsx::tool {

inline constexpr int kDemoSeries = 2;

// Name and bytes of each file, in the order above.
std::vector<std::pair<std::string, std::string>> demo_files(std::uint32_t seed, bool libraries);

}  // namespace krsx::tool
