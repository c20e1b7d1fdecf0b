// The command line of both programs: the options that choose how the machine is shown, and the
// course maker's two for course plans and seeded runs. Anything not listed in the usage text is a
// usage error. An option's value follows it after "=" or as the next word, as GNU tools take
// them. The page reads the same options (the display and graphics choices mean nothing there).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "program/front_ends.h"
#include "terminal/graphics_probe.h"

namespace krsx {

inline constexpr int kStatusUsage = 2;

// Which options a program takes beside the common ones.
enum class OptionSet { common, course_maker };

struct ProgramOptions {
  DisplayChoice display = DisplayChoice::automatic;
  GraphicsChoice graphics = GraphicsChoice::automatic;
  CaptionChoice captions = CaptionChoice::automatic;
  bool help = false;
  bool version = false;
  // The course maker's: --plan FILE, --seed N (0 to 4294967295).
  std::optional<std::string> plan_file;
  std::optional<std::uint32_t> seed;
};

// The options, or what is wrong with the command line (a usage error).
Result<ProgramOptions> parse_command_line(int argc, const char* const* argv,
                                          OptionSet set = OptionSet::common);
std::string usage_text(const char* program_name, OptionSet set = OptionSet::common);

}  // namespace krsx
