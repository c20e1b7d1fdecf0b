// The subcommands of krsxtool. Each takes its own arguments (without the subcommand's name),
// writes its result (a report, a table, a picture's size, a plan, the files written, its help) to
// out and every diagnostic (a problem or fault in a file, a refusal, an I/O failure, a usage
// error) to err, one a line, and returns the exit status: 0 when everything read is sound, 1 when
// it found problems, 2 for a usage error.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace krsx::tool {

inline constexpr int kSound = 0;
inline constexpr int kProblems = 1;
inline constexpr int kUsageError = 2;

using Arguments = std::vector<std::string>;

int run_tool(const Arguments& args, std::ostream& out, std::ostream& err);

int info_command(const Arguments& args, std::ostream& out, std::ostream& err);
int render_command(const Arguments& args, std::ostream& out, std::ostream& err);
int pieces_command(const Arguments& args, std::ostream& out, std::ostream& err);
int demo_command(const Arguments& args, std::ostream& out, std::ostream& err);
int build_command(const Arguments& args, std::ostream& out, std::ostream& err);
int plan_command(const Arguments& args, std::ostream& out, std::ostream& err);

// Prints "krsxtool COMMAND: message" and the command's usage line to err; returns kUsageError.
int usage_error(std::ostream& err, const std::string& command, const std::string& message,
                const std::string& usage);

// A whole number from min to max, or nothing.
std::optional<int> parse_count(const std::string& text, int min, int max);

}  // namespace krsx::tool
