// krsxtool demo: synthetic series files (and, if asked, their library file set) to try the
// programs on.
#include <filesystem>
#include <fstream>

#include "formats/library.h"
#include "generator/series_file.h"
#include "generator/series_model.h"
#include "tool/commands.h"
#include "tool/library_builder.h"

namespace krsx::tool {

namespace {

constexpr int kSeries = 2;

constexpr const char* kUsage =
    "usage: krsxtool demo [--seed N] [--libraries] DIR\n"
    "Writes two sound synthetic series files, KRSX.LB0 and KRSX.LB1, into DIR (made if needed),\n"
    "ready for the library maker, which reads KRSX.LBn for the series digit n.\n"
    "  --seed N     seed of KRSX.LB0 (default 1); KRSX.LB1 gets N + 1\n"
    "  --libraries  also write the library file set these series give: KRSXLIB.HED (from\n"
    "               KRSX.LB0) and KRSXLIB.M01 to KRSXLIB.M16, as the library maker would\n"
    "Files of these names in DIR are replaced. Exit status: 0 when all files were written, 1\n"
    "when one could not be, 2 for usage errors.\n";

bool write_bytes(const std::filesystem::path& path, const std::string& bytes, std::ostream& out) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    out << path.string() << ": cannot be written\n";
    return false;
  }
  out << path.string() << ": " << bytes.size() << " bytes\n";
  return true;
}

}  // namespace

int demo_command(const Arguments& args, std::ostream& out, std::ostream& err) {
  std::uint32_t seed = 1;
  bool libraries = false;
  std::string directory;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out << kUsage;
      return kSound;
    }
    if (arg == "--libraries") {
      libraries = true;
    } else if (arg == "--seed") {
      if (i + 1 == args.size()) return usage_error(err, "demo", "--seed needs a value", kUsage);
      std::optional<int> parsed = parse_count(args[++i], 0, 999999);
      if (!parsed) return usage_error(err, "demo", "--seed needs a number from 0 to 999999", kUsage);
      seed = static_cast<std::uint32_t>(*parsed);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error(err, "demo", "unknown option " + arg, kUsage);
    } else if (!directory.empty()) {
      return usage_error(err, "demo", "only one DIR", kUsage);
    } else {
      directory = arg;
    }
  }
  if (directory.empty()) return usage_error(err, "demo", "no DIR given", kUsage);

  std::filesystem::path folder(directory);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    out << directory << ": cannot be made: " << error.message() << "\n";
    return kProblems;
  }
  bool written = true;
  for (int digit = 0; digit < kSeries; ++digit) {
    generator::Series series = generator::make_series(seed + static_cast<std::uint32_t>(digit));
    written = write_bytes(folder / ("KRSX.LB" + std::to_string(digit)), generator::to_bytes(series), out) && written;
    if (!libraries) continue;
    LibrarySet set = build_library_set(series);
    if (digit == 0) written = write_bytes(folder / std::string(library::kHeaderFileName), set.header_file, out) && written;
    for (int course = 1; course <= 8; ++course) {
      std::string name = library::file_name(library::library_number(digit, course));
      written = write_bytes(folder / name, set.libraries[static_cast<std::size_t>(course - 1)], out) && written;
    }
  }
  return written ? kSound : kProblems;
}

}  // namespace krsx::tool
