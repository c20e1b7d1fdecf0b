/*
 * Prepares and writes one output file in a fixed sequence: refuse reserved names, compare the
 * target with the inputs, lock its folder, clear leftovers, and only then hand back an OutputFile
 * to write through. Files made with beside() share the lock object through a shared_ptr, so it
 * lives until the last of them is gone.
 */
#include "tool/output_file.h"

#include <filesystem>

#include "console/leftovers.h"
#include "console/whole_file.h"
#include "formats/library.h"

namespace krsx::tool {

namespace {

std::string folder_of(const std::string& path) {
  // A bare name such as "out.dat" has an empty parent path and stands for the current folder.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

}  // namespace

Result<OutputFile> OutputFile::prepare(const std::string& path,
                                       const std::vector<std::string>& input_paths,
                                       ProgramNames names) {
  PosixFileSystem here(".");
  if (names != ProgramNames::all &&
      library::is_program_file_name(path, names == ProgramNames::refused)) {
    return Error{path + ": is a file of the library maker or the course maker: name another file"};
  }
  std::vector<FileIdentity> inputs;
  for (const std::string& input : input_paths) inputs.push_back(here.identify(input, true));
  if (Result<void> fit = check_target(here, path, inputs); !fit)
    return Error{path + ": " + fit.message()};
  Result<FolderLock> lock = FolderLock::take(folder_of(path));
  if (!lock) return Error{path + ": " + lock.message()};
  // Read before the lock is moved into the shared pointer on the next line.
  const bool held = lock->held();
  OutputFile output(path, std::make_shared<FolderLock>(std::move(*lock)));
  if (held) {
    // No other run writes there now: what a killed run left of this target goes.
    PosixFileSystem folder(folder_of(path));
    const std::string name = std::filesystem::path(path).filename().string();
    std::vector<std::string> candidates;
    for (const std::string& there : folder.list()) {
      // For the target "a/x.dat" the folder is "a" and only names that begin with "x.dat.part-"
      // are candidates, so the new files of other targets stay.
      if (there.starts_with(name + ".part-")) candidates.push_back(there);
    }
    auto ours = [&](std::string_view target) { return target == name; };
    for (const std::string& line : remove_leftovers(folder, candidates, ours))
      output.removed_.push_back(path + ": " + line);
  }
  return output;
}

Result<OutputFile> OutputFile::beside(const std::string& path) const {
  PosixFileSystem here(".");
  // No inputs are passed and no lock is taken: path must lie in the folder that prepare() locked.
  if (Result<void> fit = check_target(here, path); !fit) return Error{path + ": " + fit.message()};
  return OutputFile(path, lock_);
}

Result<void> OutputFile::write(std::string_view bytes) {
  PosixFileSystem here(".");
  if (Result<void> written = write_whole_file(here, path_, bytes); !written) {
    return Error{path_ + ": " + written.message()};
  }
  return {};
}

}  // namespace krsx::tool
