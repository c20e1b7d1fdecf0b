/*
 * Sorts a command's arguments into flags, options with values, and operands, which the command
 * then asks for. parse must run first, as the other methods read what it stored. A method that
 * returns false has already set the status for the command to return.
 */
#include "tool/command_line.h"

namespace krsx::tool {

bool CommandLine::parse(const Arguments& args, const std::set<std::string>& flags,
                        const std::set<std::string>& valued) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out_ << usage_;
      status_ = kSound;
      return false;
    }
    if (flags.count(arg)) {
      flags_.insert(arg);
    } else if (valued.count(arg)) {
      // The next argument is taken as the value whatever it looks like, so "-o --json" names a
      // file "--json".
      if (i + 1 == args.size()) return fail(arg + " needs a value");
      values_.emplace_back(arg, args[++i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short to be an option and counts as an operand.
      return fail("unknown option " + arg);
    } else {
      operands_.push_back(arg);
    }
  }
  return true;
}

std::optional<std::string> CommandLine::value(const std::set<std::string>& names) const {
  // Searching from the back makes the last one win: "-o A --output B" gives B.
  for (auto given = values_.rbegin(); given != values_.rend(); ++given)
    if (names.count(given->first)) return given->second;
  return std::nullopt;
}

bool CommandLine::count(const std::string& name, int min, int max, int& into) {
  std::optional<std::string> text = value({name});
  if (!text) return true;
  std::optional<int> parsed = parse_count(*text, min, max);
  if (!parsed) {
    return fail(name + " needs a number from " + std::to_string(min) + " to " +
                std::to_string(max));
  }
  into = *parsed;
  return true;
}

bool CommandLine::single_operand(const std::string& what, std::string& into) {
  if (operands_.size() > 1) return fail("only one " + what);
  if (!operands_.empty()) into = operands_.front();
  return true;
}

bool CommandLine::fail(const std::string& message) {
  status_ = usage_error(err_, command_, message, usage_);
  return false;
}

}  // namespace krsx::tool
