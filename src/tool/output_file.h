// Where a krsxtool command writes a whole file (build -o, render -o, demo): the folder of the
// file is locked for the command's run (console/folder_lock.h), the target is checked before
// anything is read (console/whole_file.h: no folder, device or link, none of the command's
// inputs, no name of the programs' files unless the command writes one of them), and the file
// is written whole or not at all. Holding the lock, it removes the new files of the target that
// a killed run left (console/leftovers.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/folder_lock.h"
#include "console/posix_file_system.h"
#include "base/result.h"

namespace krsx::tool {

// Which of the programs' names a command may write under.
enum class ProgramNames {
  refused,  // a picture: none of them
  series,   // a series: KRSX.MAK and KRSX.DAT, not the library maker's files
  all,      // the demo: it writes series and library files
};

class OutputFile {
 public:
  // Locks the folder and checks the target; the error is the whole line to print
  // ("OUT: is one of the files this command reads: name another file").
  static Result<OutputFile> prepare(const std::string& path,
                                    const std::vector<std::string>& input_paths,
                                    ProgramNames names);
  // The same for a further file of a folder already locked by this one.
  Result<OutputFile> beside(const std::string& path) const;

  // The whole file, or the line to print.
  Result<void> write(std::string_view bytes);
  const std::string& path() const { return path_; }
  // Where the folder's file system has no locks: the line to print once, else empty.
  std::string lock_warning() const {
    return lock_->held() ? std::string() : path_ + ": " + lock_->warning();
  }
  // What prepare() did besides: the new files of a killed run for this target it removed.
  const std::vector<std::string>& removed_leftovers() const { return removed_; }

 private:
  OutputFile(std::string path, std::shared_ptr<FolderLock> lock)
      : path_(std::move(path)), lock_(std::move(lock)) {}

  std::string path_;
  std::shared_ptr<FolderLock> lock_;
  std::vector<std::string> removed_;
};

}  // namespace krsx::tool
