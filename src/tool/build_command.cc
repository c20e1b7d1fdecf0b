// krsxtool build: a series data file from a course plan and the library files of a folder.
#include <filesystem>

#include "tool/command_line.h"
#include "tool/commands.h"
#include "tool/json_writer.h"
#include "tool/output_file.h"
#include "tool/plan_files.h"

namespace krsx::tool {

namespace {

// clang-format off
constexpr const char* kUsage =
    "usage: krsxtool build [--json] PLAN [DIR] [-o OUT]\n"
    "Builds the series of the course plan PLAN from KRSXLIB.HED and the library files KRSXLIB.Mnn\n"
    "in DIR (default: the current folder) into DIR/KRSX.MAK, byte for byte what the course maker\n"
    "writes for the same pieces. Every piece is checked first as the course maker's piece search\n"
    "checks it (its library file, its piece number at its position, its entry code against the\n"
    "exit code before it, mirrored codes for a mirrored piece, no exit code 111); with any fault\n"
    "nothing is written and an earlier file stays as it was. A PLAN that is a series, header or\n"
    "library file, or no text at all, is named as such.\n"
    "  -o OUT   the series file to write instead of DIR/KRSX.MAK\n"
    "  --json   one JSON object on standard output (see docs/krsxtool.md); the faults also go to\n"
    "           standard error, one a line.\n"
    "Exit status: 0 when the series was written, 1 for faults (nothing written), 2 for usage errors.\n";
// clang-format on

void print_json(std::ostream& out, const std::string& plan_path, const std::string& directory,
                const std::string& output, const PlanBuild& built, bool written) {
  JsonWriter json;
  json.begin_object().key("plan").value(plan_path).key("directory").value(directory);
  json.key("output").value(output).key("written").value(written);
  // The size is that of the file on disk: 0 when nothing was written, even if the bytes were
  // built.
  json.key("size").value(written ? built.bytes.size() : std::size_t{0});
  json.key("courses").begin_array();
  // The courses are listed only when the plan was read and is sound. Otherwise the array stays
  // empty, but the key is still there, so the object has the same keys in every case.
  if (built.reading && built.reading->sound()) {
    for (int course = 1; course <= plan::kCourses; ++course) {
      json.begin_object().key("course").value(course).key("pieces").begin_array();
      // Courses count from 1 and the series from 0, so course 1 is at index 0.
      for (const plan::Piece& piece : built.reading->series[static_cast<std::size_t>(course - 1)]) {
        json.value(plan::label(piece));
      }
      json.end_array().end_object();
    }
  }
  json.end_array().key("problems").begin_array();
  for (const series_build::Fault& fault : built.faults) {
    json.begin_object().key("file").value(fault.file).key("place").value(fault.place);
    json.key("message").value(fault.message).end_object();
  }
  // "sound" repeats "written": a sound plan whose file could not be saved is reported as not
  // sound.
  json.end_array().key("sound").value(written).end_object();
  out << json.text();
}

}  // namespace

int build_command(const Arguments& args, std::ostream& out, std::ostream& err) {
  CommandLine line("build", kUsage, out, err);
  // parse also returns false after --help, so status() gives 0 there and 2 for a usage error.
  if (!line.parse(args, {"--json"}, {"-o", "--output"})) return line.status();
  const std::vector<std::string>& operands = line.operands();
  if (operands.empty()) return usage_error(err, "build", "no PLAN given", kUsage);
  if (operands.size() > 2) return usage_error(err, "build", "only one PLAN and one DIR", kUsage);
  const std::string plan_path = operands[0];
  const std::string directory = operands.size() > 1 ? operands[1] : ".";
  // A path given with -o is used as it stands and is not put under DIR.
  const std::string output =
      line.value({"-o", "--output"}).value_or(in_folder(directory, "KRSX.MAK"));
  const bool json = line.flag("--json");

  // With --json, standard output may hold nothing but the one object, so warnings, faults and
  // notes go to err.
  std::ostream& report = json ? err : out;
  std::vector<std::string> inputs = FolderFiles(directory).set_paths();
  inputs.push_back(plan_path);
  // The target is prepared before the build, so when it is refused the plan is not built and the
  // refusal becomes the only fault.
  Result<OutputFile> target = OutputFile::prepare(output, inputs, ProgramNames::series);
  PlanBuild built;
  if (target) {
    if (const std::string warning = target->lock_warning(); !warning.empty())
      report << warning << "\n";
    for (const std::string& removed : target->removed_leftovers()) report << removed << "\n";
    built = build_from_plan(plan_path, directory);
  } else {
    // The fault keeps the file in its own field, so the path and the two characters after it are
    // cut from the message. This relies on the message beginning with the output path: for
    // "D/KRSX.MAK", 10 characters long, the first 12 are dropped.
    built.faults.push_back({output, {}, target.message().substr(output.size() + 2)});
    built.fault_lines.push_back(target.message());
  }
  for (const std::string& fault : built.fault_lines) report << fault << "\n";
  for (const std::string& note : built.notes) report << "note: " << note << "\n";
  bool written = false;
  // With any fault in the build, write is not called.
  if (target && built.sound()) {
    Result<void> saved = target->write(built.bytes);
    written = saved.ok();
    if (!written) {
      // The fault lines were printed above, so a failed save prints its own message here. It is
      // also added to the faults, where print_json finds it.
      built.faults.push_back({output, {}, saved.message().substr(output.size() + 2)});
      report << saved.message() << "\n";
    }
  }
  if (json) {
    print_json(out, plan_path, directory, output, built, written);
  } else if (written) {
    out << output << ": " << built.bytes.size() << " bytes, the eight courses of " << plan_path
        << "\n";
  } else {
    out << built.fault_count() << (built.fault_count() == 1 ? " fault" : " faults")
        << ": nothing written\n";
  }
  // The status depends on the write alone, so a failed save gives 1 just as a faulty plan does.
  return written ? kSound : kProblems;
}

}  // namespace krsx::tool
