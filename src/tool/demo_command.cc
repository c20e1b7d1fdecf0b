// krsxtool demo: synthetic series files (and, if asked, their library file set) to try the
// programs on.
#include <filesystem>
#include <fstream>

#include "tool/command_line.h"
#include "tool/commands.h"
#include "tool/demo_files.h"

namespace krsx::tool {

namespace {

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
  CommandLine line("demo", kUsage, out, err);
  int seed = 1;
  std::string directory;
  if (!line.parse(args, {"--libraries"}, {"--seed"}) || !line.count("--seed", 0, 999999, seed) ||
      !line.single_operand("DIR", directory) || (directory.empty() && !line.fail("no DIR given")))
    return line.status();
  const bool libraries = line.flag("--libraries");

  std::filesystem::path folder(directory);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    out << directory << ": cannot be made: " << error.message() << "\n";
    return kProblems;
  }
  bool written = true;
  for (const auto& [name, bytes] : demo_files(static_cast<std::uint32_t>(seed), libraries))
    written = write_bytes(folder / name, bytes, out) && written;
  return written ? kSound : kProblems;
}

}  // namespace krsx::tool
