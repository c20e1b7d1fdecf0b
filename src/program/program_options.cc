#include "program/program_options.h"

#include <algorithm>
#include <string_view>

#include "formats/library.h"

namespace krsx {
namespace {

std::optional<DisplayChoice> display_named(std::string_view name) {
  if (name == "terminal") return DisplayChoice::terminal;
  if (name == "plain") return DisplayChoice::plain;
  if (name == "window") return DisplayChoice::window;
  return std::nullopt;
}

std::optional<GraphicsChoice> graphics_named(std::string_view name) {
  if (name == "auto") return GraphicsChoice::automatic;
  if (name == "kitty") return GraphicsChoice::kitty;
  if (name == "sixel") return GraphicsChoice::sixel;
  if (name == "blocks") return GraphicsChoice::blocks;
  return std::nullopt;
}

// "--plan=FILE" or "--plan FILE": the option's value, taking the next word in the second form;
// nullopt when the argument is not this option. A missing next word is an empty value.
std::optional<std::string_view> value_of(std::string_view option, int argc, const char* const* argv,
                                         int& i, bool& missing) {
  std::string_view argument = argv[i];
  if (!argument.starts_with(option)) return std::nullopt;
  std::string_view rest = argument.substr(option.size());
  if (rest.starts_with("=")) return rest.substr(1);
  if (!rest.empty()) return std::nullopt;
  missing = i + 1 >= argc;
  if (missing) return std::string_view();
  return std::string_view(argv[++i]);
}

std::optional<std::uint32_t> seed_of(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const std::size_t first_digit = std::min(text.find_first_not_of('0'), text.size() - 1);
  text.remove_prefix(first_digit);  // leading zeros say nothing
  if (text.size() > 10) return std::nullopt;
  const unsigned long long value = std::stoull(std::string(text));
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

Result<ProgramOptions> parse_command_line(int argc, const char* const* argv, OptionSet set) {
  ProgramOptions options;
  const bool course_maker = set == OptionSet::course_maker;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    bool missing = false;
    if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (auto name = value_of("--display", argc, argv, i, missing)) {
      if (missing) return Error{"--display needs a value"};
      auto choice = display_named(*name);
      if (!choice) return Error{"--display: unknown display '" + std::string(*name) + "'"};
      options.display = *choice;
    } else if (auto kind = value_of("--graphics", argc, argv, i, missing)) {
      if (missing) return Error{"--graphics needs a value"};
      auto choice = graphics_named(*kind);
      if (!choice) return Error{"--graphics: unknown kind '" + std::string(*kind) + "'"};
      options.graphics = *choice;
    } else if (auto file =
                   course_maker ? value_of("--plan", argc, argv, i, missing) : std::nullopt) {
      if (options.plan_file) return Error{"--plan is given twice; a run writes one plan"};
      if (file->empty()) return Error{"--plan needs a file name"};
      // A plan must not take the place of a file that the programs read or write.
      if (library::is_program_file_name(*file, true)) {
        return Error{"--plan: '" + std::string(*file) +
                     "' is a file of the series; name the plan otherwise"};
      }
      options.plan_file = std::string(*file);
    } else if (auto number =
                   course_maker ? value_of("--seed", argc, argv, i, missing) : std::nullopt) {
      if (options.seed) return Error{"--seed is given twice; a run draws from one seed"};
      auto seed = seed_of(*number);
      if (!seed)
        return Error{"--seed needs a whole number from 0 to 4294967295, not '" +
                     std::string(*number) + "'"};
      options.seed = *seed;
    } else if (argument.substr(0, 2) == "--") {
      return Error{"unknown option '" + std::string(argument) + "'"};
    } else {
      return Error{"unexpected argument '" + std::string(argument) + "'"};
    }
  }
  return options;
}

std::string usage_text(const char* program_name, OptionSet set) {
  std::string name = program_name;
  const bool course_maker = set == OptionSet::course_maker;
  // clang-format off
  return "Usage: " + name + " [--display=terminal|plain|window]"
         " [--graphics=auto|kitty|sixel|blocks]" + (course_maker ? " [--plan FILE] [--seed N]" : "") + "\n" +
         "       " + name + " --help | --version\n\n" +
         "  --display=terminal  the screen in this terminal, typed keys one by one\n"
         "  --display=plain     a plain transcript, one answer per input line\n"
         "  --display=window    the 640x400 screen in a window (F12 writes KRSXSHOT-nnn.png)\n"
         "  --graphics=KIND     how the terminal shows the graphics: auto (ask the terminal),\n"
         "                      kitty, sixel or blocks\n" +
         (course_maker ? "  --plan FILE         when the series is finished, also write its plan to FILE\n"
                         "                      (krsxtool build makes the series again from it)\n"
                         "  --seed N            AUTO draws from N: the same answers give the same series\n"
                       : "") +
         "  An option's value may also follow as the next word (--display plain).\n\n"
         "Without options a terminal gets the terminal display and a pipe the transcript.\n" +
         "The files are read and written in the current folder.\n";
  // clang-format on
}

}  // namespace krsx
