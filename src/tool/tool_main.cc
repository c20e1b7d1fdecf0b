/*
 * Turns the command line into one call: run_tool takes the first argument as the command and hands
 * the rest, with both streams, to that command's function, whose result it returns. Help and
 * version are answered here, on out. A missing or unknown command ends in usage_error, which
 * writes to err and shows just the top of the help text, as cut out by usage_lines.
 */
#include <string_view>

#include "base/version.h"
#include "tool/commands.h"

namespace krsx::tool {

namespace {

// clang-format off
constexpr const char* kOverview =
    "usage: krsxtool COMMAND [OPTIONS] [ARGUMENTS]\n"
    "Inspects, checks and renders series data files and library file sets.\n"
    "Commands:\n"
    "  info FILE...                   what a series file or library file holds, and what is wrong with it\n"
    "  render FILE -o OUT.png         a picture of a series file's map grids, a library file's map pieces\n"
    "                                 or the series of a course plan\n"
    "  pieces [DIR]                   how the pieces of the library files in DIR connect\n"
    "  demo DIR                       write synthetic series files KRSX.LB0 and KRSX.LB1 into DIR\n"
    "  build PLAN [DIR]               build the series of a course plan from the library files in DIR\n"
    "  plan SERIES [DIR]              the course plan of a series made from the library files in DIR\n"
    "krsxtool --version prints the version. Run krsxtool COMMAND --help for a command's options.\n"
    "Reports, pictures' sizes and plans go to standard output; problems, faults and errors to\n"
    "standard error, one a line.\n"
    "Exit status: 0 when everything read is sound, 1 when problems were found, 2 for usage errors.\n";
// clang-format on

// The usage lines at the top of a help text: "usage: ..." and the lines of other forms below it,
// which begin with blanks and the program's name.
std::string usage_lines(const std::string& help) {
  std::string lines;
  std::size_t at = 0;
  while (at < help.size()) {
    std::size_t end = help.find('\n', at);
    // Taking the newline into the line keeps it in the copy and moves the loop on even over an
    // empty line.
    end = end == std::string::npos ? help.size() : end + 1;
    std::string_view line(help.data() + at, end - at);
    const std::size_t text = line.find_first_not_of(' ');
    // Of kOverview only the first line passes: the second starts with "Inspects" in the first
    // column, and a further form needs a blank before "krsxtool ".
    const bool usage = at == 0 ? line.starts_with("usage: ")
                               : text > 0 && line.substr(text).starts_with("krsxtool ");
    if (!usage) break;
    lines += line;
    at = end;
  }
  return lines;
}

}  // namespace

int usage_error(std::ostream& err, const std::string& command, const std::string& message,
                const std::string& usage) {
  // For "build" both the message and the hint say "krsxtool build"; an empty command leaves the
  // bare program name.
  const std::string name = command.empty() ? "krsxtool" : "krsxtool " + command;
  err << name << ": " << message << "\n"
      << usage_lines(usage) << "Run " << name << " --help for more.\n";
  return kUsageError;
}

std::optional<int> parse_count(const std::string& text, int min, int max) {
  // Six digits, at most 999999, keep std::stoi from overflowing, and the digit check refuses the
  // signs and blanks it would accept. Leading zeros count too: "000012" gives 12, "0000012"
  // nothing.
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  int value = std::stoi(text);
  // Both bounds are allowed values: with 1 and 12, 12 passes and 13 does not.
  if (value < min || value > max) return std::nullopt;
  return value;
}

int run_tool(const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usage_error(err, "", "no command given", kOverview);
  const std::string& command = args.front();
  Arguments rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h" || command == "help") {
    out << kOverview;
    return kSound;
  }
  if (command == "--version") {
    out << "krsxtool " << kVersion << "\n";
    return kSound;
  }
  if (command == "info") return info_command(rest, out, err);
  if (command == "render") return render_command(rest, out, err);
  if (command == "pieces") return pieces_command(rest, out, err);
  if (command == "demo") return demo_command(rest, out, err);
  if (command == "build") return build_command(rest, out, err);
  if (command == "plan") return plan_command(rest, out, err);
  // The command is left empty so that the hint names krsxtool --help, not the help of an unknown
  // command.
  return usage_error(err, "", "unknown command " + command, kOverview);
}

}  // namespace krsx::tool
