// krsxtool plan: the course plan of an existing series file, from the library files it was made of.
#include <algorithm>
#include <optional>
#include <string>

#include "tool/command_line.h"
#include "tool/commands.h"
#include "tool/file_report.h"
#include "tool/input_files.h"
#include "tool/plan_files.h"
#include "tool/plan_recovery.h"

namespace krsx::tool {

namespace {

// clang-format off
constexpr const char* kUsage =
    "usage: krsxtool plan [--anyway] SERIES [DIR]\n"
    "Prints the course plan of the series file SERIES (one the course maker made from the library\n"
    "files in DIR, default the current folder): each course position is matched against the\n"
    "library pieces, as stored and mirrored, by its map and direction rows, every match tried\n"
    "until the whole series is matched. A position that no piece matches is a problem (on\n"
    "standard error; its course is printed as a comment); where several match, the first in\n"
    "library order that lets the series be matched is taken and a comment names the others.\n"
    "The plan is then built again from DIR and compared with SERIES: where the bytes differ, the\n"
    "place is a problem and the plan is not printed. A SERIES that is a course plan, a header or\n"
    "library file, or no series at all, is named as such.\n"
    "  --anyway  print the plan even when it does not build SERIES again\n"
    "Exit status: 0 when the plan builds SERIES again, 1 when not, 2 for usage errors.\n";
// clang-format on

// Why a file is no series to recover a plan from, when it is plainly something else (a plan
// given where the series belongs is an easy mix-up with build): nothing for a series file.
std::optional<std::string> not_a_series(const std::string& bytes, const std::string& shown) {
  // Tried before the file kinds, because a plan is text and kind_of has no case for it here; it
  // would otherwise end in the message about the missing section marker.
  if (looks_like_plan(bytes)) {
    return "not a series data file but a course plan: krsxtool build " + shown +
           " makes its series";
  }
  switch (kind_of(bytes)) {
    case FileKind::series: return std::nullopt;
    case FileKind::header:
      return "not a series data file but the header file of a library file set, which holds no "
             "courses";
    case FileKind::library:
      return "not a series data file but a library file: krsxtool info " + shown +
             " shows its pieces";
    default: return "not a series data file: it holds no section marker";
  }
}

}  // namespace

// Standard output gets only what belongs in a plan file, course lines and # comments, while
// problems and twin notes go to standard error. The output can thus be redirected to a file and
// given to build.
int plan_command(const Arguments& args, std::ostream& out, std::ostream& err) {
  CommandLine line("plan", kUsage, out, err);
  if (!line.parse(args, {"--anyway"}, {})) return line.status();
  const std::vector<std::string>& operands = line.operands();
  if (operands.empty()) return usage_error(err, "plan", "no SERIES given", kUsage);
  if (operands.size() > 2) return usage_error(err, "plan", "only one SERIES and one DIR", kUsage);
  const std::string& series_path = operands[0];
  // The same object serves the recovery and the rebuild, so both work on the same bytes: a library
  // file is read from disk once and then remembered.
  FolderFiles files(operands.size() > 1 ? operands[1] : ".");
  if (files.trouble()) {
    err << files.directory() << ": " << *files.trouble() << "\n";
    return kProblems;
  }
  Result<std::string> bytes = read_input(series_path, InputKind::series);
  if (!bytes) {
    err << series_path << ": " << bytes.message() << "\n";
    return kProblems;
  }
  if (std::optional<std::string> other_kind = not_a_series(*bytes, series_path)) {
    err << series_path << ": " << *other_kind << "\n";
    return kProblems;
  }
  RecoveredPlan recovered = recover_plan(*bytes, files);
  // Has to come after recover_plan, since twin_notes covers only the file names that have been
  // asked for by then.
  for (const std::string& note : files.twin_notes()) err << "note: " << note << "\n";
  // Only a fully recovered plan is rebuilt. One with unmatched positions skips this step and is
  // printed below even without --anyway, its problems following on standard error.
  if (recovered.sound()) {
    // The plan must make this series again, byte for byte, or it is no plan of it.
    std::optional<Finding> difference = rebuild_fault(*bytes, recovered, files);
    if (difference) {
      // Recorded before the option is looked at, so that with --anyway the difference is still
      // printed with the other problems and the exit status is still 1.
      recovered.findings.problems.push_back(*difference);
      if (!line.flag("--anyway")) {
        err << format_finding(series_path, *difference) << "\n";
        err << series_path << ": no plan printed (--anyway prints it all the same)\n";
        return kProblems;
      }
    }
  }
  // Written as a comment because a plan may open with # lines; looks_like_plan skips them on its
  // way to the first course line.
  out << "# the plan of " << series_path << ", made from the library files in " << files.directory()
      << "\n";
  for (int course = 1; course <= plan::kCourses; ++course) {
    // Courses are numbered from 1 but stored from 0, hence the step back.
    const auto& matched = recovered.matched[static_cast<std::size_t>(course - 1)];
    const plan::Course& pieces = recovered.series[static_cast<std::size_t>(course - 1)];
    // One unmatched position is enough to keep the course from being a real course line, since
    // pieces holds nothing usable there. If only the fifth position failed, the comment shows nine
    // labels with ? as the fifth entry.
    if (std::find(matched.begin(), matched.end(), false) == matched.end()) {
      out << plan::course_line(course, pieces) << "\n";
      continue;
    }
    // What was recovered of the course, as a comment, with ? where nothing matched.
    out << "# course " << course << ":";
    for (int position = 0; position < plan::kPositions; ++position) {
      out << " "
          << (matched[static_cast<std::size_t>(position)]
                  ? plan::label(pieces[static_cast<std::size_t>(position)])
                  : "?");
    }
    out << "\n";
  }
  // Notes, such as other pieces that match the same position, go into the plan as comments and do
  // not affect the exit status.
  for (const Finding& note : recovered.findings.notes)
    out << "# " << note.place << ": " << note.what << "\n";
  for (const Finding& problem : recovered.findings.problems)
    err << format_finding(series_path, problem) << "\n";
  return recovered.sound() ? kSound : kProblems;
}

}  // namespace krsx::tool
