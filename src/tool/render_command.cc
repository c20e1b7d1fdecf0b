// krsxtool render: a PNG picture of a series file's map grids or a library file's map pieces.
#include "image/png_file.h"
#include "tool/command_line.h"
#include "tool/commands.h"
#include "tool/file_report.h"
#include "tool/input_files.h"
#include "tool/output_file.h"
#include "tool/plan_files.h"
#include "tool/render.h"

namespace krsx::tool {

namespace {

constexpr int kDefaultScale = 2;
// A series picture of 250 x 524 cells comes to 2000 x 4192 pixels at this scale.
constexpr int kLargestScale = 8;

// clang-format off
constexpr const char* kUsage =
    "usage: krsxtool render FILE -o OUT.png [--scale N]\n"
    "       krsxtool render PLAN [DIR] -o OUT.png [--scale N]\n"
    "Draws FILE in the preview colours and writes the picture to OUT.png.\n"
    "  series file: its eight map grids side by side, one column of 25 x 510 cells per course,\n"
    "    the course number above each column, white marks beside the first row of each piece\n"
    "    (rows 51, 101, ..., 451); rows a damaged grid does not give are left grey;\n"
    "  library file: its ten map pieces side by side, the piece number and the entry code above\n"
    "    each, the exit code below (white digits for open lanes, red for closed ones);\n"
    "  course plan: the series that krsxtool build would make of it from the library files in\n"
    "    DIR (default: the current folder), drawn as a series file; with faults, nothing.\n"
    "  -o OUT.png  the picture to write (replaced when it exists)\n"
    "  --scale N   pixels per cell, 1 to 8 (default 2)\n"
    "The problems found on the way are listed as by info. Exit status: 0 when FILE is sound and\n"
    "the picture written, 1 when FILE has problems (the picture is still written when FILE is a\n"
    "series or library file) or OUT.png cannot be written, 2 for usage errors.\n";
// clang-format on

bool write_picture(OutputFile& output, const Image& image, std::ostream& out) {
  // An encoding failure is turned into the same kind of result as a failed write, with the output
  // path in front, so the caller gets one message and one false for both.
  Result<std::string> bytes = encode_png(image);
  Result<void> written =
      bytes ? output.write(*bytes) : Result<void>(Error{output.path() + ": " + bytes.message()});
  if (written) return true;
  out << written.message() << "\n";
  return false;
}

// Draws the series a plan stands for without writing that series anywhere: it is built in memory,
// checked like the bytes of a file and drawn by render_series. No picture is written unless the
// plan builds.
int render_plan(const std::string& plan_path, const std::string& directory,
                const std::string& output, int scale, std::ostream& out) {
  // This FolderFiles serves only to list the library set; build_from_plan is given the folder by
  // name. The list and the plan go to prepare as the inputs of the picture.
  std::vector<std::string> inputs = FolderFiles(directory).set_paths();
  inputs.push_back(plan_path);
  // Prepared before the build, so an output that cannot be used ends the command before the plan
  // is built.
  Result<OutputFile> picture = OutputFile::prepare(output, inputs, ProgramNames::refused);
  if (!picture) {
    out << picture.message() << "\n";
    return kProblems;
  }
  if (const std::string warning = picture->lock_warning(); !warning.empty()) out << warning << "\n";
  for (const std::string& removed : picture->removed_leftovers()) out << removed << "\n";
  const PlanBuild built = build_from_plan(plan_path, directory);
  for (const std::string& fault : built.fault_lines) out << fault << "\n";
  if (!built.sound()) {
    // The count takes in the faults the plan reader only counted, so it can be larger than the
    // number of lines above it.
    out << built.fault_count() << (built.fault_count() == 1 ? " fault" : " faults")
        << ": nothing drawn\n";
    return kProblems;
  }
  const Image image = render_series(check_series(built.bytes), scale);
  if (!write_picture(*picture, image, out)) return kProblems;
  out << output << ": " << image.width() << " x " << image.height()
      << " pixels, the series of the plan " << plan_path << "\n";
  return kSound;
}

}  // namespace

// The content of the first operand chooses the way: a text that reads as a plan goes to
// render_plan, everything else through read_report. Usage faults found here go to err, problems
// with files to out.
int render_command(const Arguments& args, std::ostream& out, std::ostream& err) {
  CommandLine line("render", kUsage, out, err);
  int scale = kDefaultScale;
  if (!line.parse(args, {}, {"-o", "--output", "--scale"}) ||
      !line.count("--scale", 1, kLargestScale, scale))
    return line.status();
  const std::vector<std::string>& operands = line.operands();
  if (operands.empty()) return usage_error(err, "render", "no FILE given", kUsage);
  if (operands.size() > 2)
    return usage_error(err, "render", "only one FILE (and a DIR after a plan)", kUsage);
  const std::string& input = operands[0];
  const std::string output = line.value({"-o", "--output"}).value_or("");
  if (output.empty()) return usage_error(err, "render", "no picture given (-o OUT.png)", kUsage);
  // A read that fails is not reported here; with one operand the command goes on to read_report,
  // whose problems are printed.
  Result<std::string> text = read_input(input, InputKind::any);
  if (text && looks_like_plan(*text)) {
    return render_plan(input, operands.size() > 1 ? operands[1] : ".", output, scale, out);
  }
  // Tested only after the plan test, since a DIR is right with a plan.
  if (operands.size() > 1)
    return usage_error(err, "render", "a DIR goes only with a course plan", kUsage);

  Result<OutputFile> picture = OutputFile::prepare(output, {input}, ProgramNames::refused);
  if (!picture) {
    out << picture.message() << "\n";
    return kProblems;
  }
  if (const std::string warning = picture->lock_warning(); !warning.empty()) out << warning << "\n";
  for (const std::string& removed : picture->removed_leftovers()) out << removed << "\n";
  FileReport report = read_report(input);
  // Listed before the drawing, so they are shown even when there is nothing to draw.
  for (const std::string& problem : problem_lines(report.name, report.findings()))
    out << problem << "\n";
  Image image;
  // A header file is drawn as a series, and grids it does not hold stay grey.
  if (report.kind == FileKind::series || report.kind == FileKind::header) {
    image = render_series(*report.series, scale);
  } else if (report.kind == FileKind::library) {
    image = render_library(*report.library, scale);
  } else {
    out << input << ": nothing to draw\n";
    return kProblems;
  }
  if (!write_picture(*picture, image, out)) return kProblems;
  out << output << ": " << image.width() << " x " << image.height() << " pixels, "
      << kind_name(report.kind) << " file " << input << (report.sound() ? "" : " (with problems)")
      << "\n";
  // A damaged file can have its picture written and still end with kProblems.
  return report.sound() ? kSound : kProblems;
}

}  // namespace krsx::tool
