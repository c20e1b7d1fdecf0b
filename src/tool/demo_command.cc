// krsxtool demo: synthetic series files (and, if asked, their library file set) to try the
// programs on.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tool/command_line.h"
#include "tool/commands.h"
#include "tool/demo_files.h"
#include "tool/input_files.h"
#include "tool/output_file.h"

namespace krsx::tool {

namespace {

// clang-format off
constexpr const char* kUsage =
    "usage: krsxtool demo [--seed N] [--libraries] DIR\n"
    "Writes two sound synthetic series files, KRSX.LB0 and KRSX.LB1, into DIR (made if needed),\n"
    "ready for the library maker, which reads KRSX.LBn for the series digit n.\n"
    "  --seed N     seed of KRSX.LB0 (default 1); KRSX.LB1 gets N + 1\n"
    "  --libraries  also write the library file set these series give: KRSXLIB.HED (from\n"
    "               KRSX.LB0) and KRSXLIB.M01 to KRSXLIB.M16, as the library maker would\n"
    "A file of these names already in DIR is kept when it holds what the demo writes; when it\n"
    "holds anything else, it is the user's: it is named, and nothing is written.\n"
    "Exit status: 0 when all files are there, 1 when one is refused or could not be written,\n"
    "2 for usage errors.\n";
// clang-format on

struct DemoFile {
  std::filesystem::path path;
  std::string bytes;
  std::string name;  // in the folder
};

// A file of the demo's name that is already there is kept when it holds what the demo writes,
// and refused otherwise: it is the user's, and the demo never replaces it.
enum class Existing { none, same, other };

// A name of the folder that differs from the demo file's only in case: the programs find a file
// whatever the case of its name, so krsx.lb0 is the user's KRSX.LB0.
std::optional<std::string> other_case(const DemoFile& file, const FolderNames& folder) {
  std::vector<std::string> names = folder.twins(file.name);
  if (const std::optional<std::string> found = folder.find(file.name)) names.push_back(*found);
  for (const std::string& name : names) {
    if (name != file.name) return name;
  }
  return std::nullopt;
}

Existing existing(const DemoFile& file, const FolderNames& folder) {
  if (other_case(file, folder)) return Existing::other;
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file.path, error)))
    return Existing::none;
  Result<std::string> bytes = std::filesystem::is_regular_file(file.path, error)
                                  ? read_input(file.path.string(), InputKind::any)
                                  : Result<std::string>(Error{"not a file"});
  return bytes && *bytes == file.bytes ? Existing::same : Existing::other;
}

// Each file is written whole, beside the first one, in the folder the first one locked.
bool write_bytes(const OutputFile& first, const DemoFile& file, std::ostream& out) {
  Result<OutputFile> target = first.beside(file.path.string());
  Result<void> written = target ? target->write(file.bytes) : Result<void>(target.error());
  if (!written) {
    out << written.message() << "\n";
    return false;
  }
  out << file.path.string() << ": " << file.bytes.size() << " bytes\n";
  return true;
}

// The demo's files as they are to stand in the folder.
std::vector<DemoFile> files_in(const std::string& folder, int seed, bool libraries) {
  std::vector<DemoFile> files;
  for (auto& [name, bytes] : demo_files(static_cast<std::uint32_t>(seed), libraries)) {
    files.push_back({in_folder(folder, name), std::move(bytes), name});
  }
  return files;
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
  Result<OutputFile> first =
      OutputFile::prepare((folder / "KRSX.LB0").string(), {}, ProgramNames::all);
  if (!first) {
    out << first.message() << "\n";
    return kProblems;
  }
  if (const std::string warning = first->lock_warning(); !warning.empty()) out << warning << "\n";
  for (const std::string& removed : first->removed_leftovers()) out << removed << "\n";
  std::vector<DemoFile> files = files_in(directory, seed, libraries);
  std::vector<Existing> found;
  bool refused = false;
  const FolderNames names(directory);
  for (const DemoFile& file : files) {
    found.push_back(existing(file, names));
    if (found.back() != Existing::other) continue;
    if (const std::optional<std::string> there = other_case(file, names)) {
      out << in_folder(directory, *there) << ": already there as " << file.name
          << " whatever the case of its name, and not the demo's: it is kept, and nothing is "
             "written\n";
    } else {
      out << file.path.string()
          << ": already there and not the demo's: it is kept, and nothing is written\n";
    }
    refused = true;
  }
  if (refused) {
    out << "move those files away or give another DIR\n";
    return kProblems;
  }
  bool written = true;
  for (std::size_t index = 0; index < files.size(); ++index) {
    if (found[index] == Existing::same) {
      out << files[index].path.string() << ": " << files[index].bytes.size()
          << " bytes, already there\n";
      continue;
    }
    written = write_bytes(*first, files[index], out) && written;
  }
  return written ? kSound : kProblems;
}

}  // namespace krsx::tool
