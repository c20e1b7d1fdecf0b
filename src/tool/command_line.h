// The arguments of one krsxtool command: --help (or -h), flags, options that take a value, and
// operands. Anything else that begins with "-" is a usage error. Every usage error is reported
// as "krsxtool COMMAND: message" with the command's usage, and the command returns status().
#pragma once

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tool/commands.h"

namespace krsx::tool {

class CommandLine {
 public:
  CommandLine(std::string command, std::string usage, std::ostream& out, std::ostream& err)
      : command_(std::move(command)), usage_(std::move(usage)), out_(out), err_(err) {}

  // False when the command is done: help was printed, or a usage error was reported.
  bool parse(const Arguments& args, const std::set<std::string>& flags,
             const std::set<std::string>& valued);

  bool flag(const std::string& name) const { return flags_.count(name) != 0; }
  // The value of the last of the named options given.
  std::optional<std::string> value(const std::set<std::string>& names) const;
  // The option's whole number from min to max into `into` (left as it is when the option is
  // absent); false after a usage error.
  bool count(const std::string& name, int min, int max, int& into);
  // At most one operand, into `into` (left as it is when there is none); false after a usage
  // error naming it as `what`.
  bool single_operand(const std::string& what, std::string& into);
  const std::vector<std::string>& operands() const { return operands_; }

  // Reports a usage error; false, so that a command can return `fail(...)` from a check.
  bool fail(const std::string& message);
  int status() const { return status_; }

 private:
  std::string command_;
  std::string usage_;
  std::ostream& out_;
  std::ostream& err_;
  std::set<std::string> flags_;
  std::vector<std::pair<std::string, std::string>> values_;
  std::vector<std::string> operands_;
  int status_ = kSound;
};

}  // namespace krsx::tool
