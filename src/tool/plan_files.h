// A course plan and the files it is built from, as krsxtool build and render read them: the plan
// text, and the header file and library files of a folder, each read once and only when a piece
// of the plan needs it. Every fault is one line, "NAME: place: message", NAME being the plan as
// given or a file of the folder ("DIR/KRSXLIB.M12", or "KRSXLIB.M12" in the current folder).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/plan.h"
#include "formats/series_build.h"
#include "tool/input_files.h"

namespace krsx::tool {

class FolderFiles {
 public:
  // The files of a folder on disk, found whatever the case of their names.
  explicit FolderFiles(std::string directory)
      : directory_(directory), names_(FolderNames(std::move(directory))) {}
  // Files held in memory, by name (as a page holds the files a user opened); every other name
  // is missing, and names are shown as they are.
  explicit FolderFiles(const std::map<std::string, std::string>& files);

  // Nothing when the folder can be listed (or the files are held in memory), else why not ("the
  // folder does not exist").
  const std::optional<std::string>& trouble() const;
  // nullptr when the file is missing or cannot be read; names are found whatever their case.
  const std::string* header_file();
  const std::string* library(int number);
  series_build::LibraryFiles libraries();
  // Why a file that is there could not be read ("cannot be read: Permission denied", "is a
  // folder, not a file"), or nothing: the file was read or is missing.
  std::optional<std::string> cause(const std::string& name) const;
  // The name under which a file of the folder is reported.
  std::string shown_name(const std::string& name) const {
    return names_ ? names_->path_of(name) : name;
  }
  const std::string& directory() const { return directory_; }
  // The paths of the library file set that is there (KRSXLIB.HED, KRSXLIB.M01 to M80).
  std::vector<std::string> set_paths() const;
  // For each file read whose name has twins that differ only in case: which was read, which
  // were left alone (the programs read the same one).
  std::vector<std::string> twin_notes() const;

 private:
  struct Read {
    std::optional<std::string> bytes;
    std::optional<std::string> cause;
  };
  const std::string* file(const std::string& name, InputKind kind);

  // The name under which a file is held: on disk the folder's own spelling of it.
  std::optional<std::string> found(const std::string& name) const;

  std::string directory_;
  std::optional<FolderNames> names_;         // on disk only
  std::map<std::string, std::string> held_;  // in memory only
  std::map<std::string, Read> files_;
};

struct PlanBuild {
  std::optional<plan::Reading> reading;  // when the plan could be read
  std::string bytes;                     // the series file; empty after a fault
  std::vector<series_build::Fault> faults;
  std::vector<std::string> fault_lines;  // each fault as it is reported
  std::vector<std::string> notes;        // names read that have twins differing only in case

  bool sound() const { return faults.empty(); }
  // The faults, those the plan reader only counted included.
  std::size_t fault_count() const {
    return faults.size() + static_cast<std::size_t>(reading ? reading->more_faults : 0);
  }
};

// Reads the plan at plan_path and builds its series from the files of directory.
PlanBuild build_from_plan(const std::string& plan_path, const std::string& directory);

// True when the text reads as a plan: its first line that is neither blank nor a comment
// begins with "course".
bool looks_like_plan(const std::string& text);

// Why a file is not a course plan when it is plainly something else: a series, header or library
// file (with the commands that take it, naming it as `shown`), or bytes that no text holds.
// Nothing for a text, which the plan reader then checks line by line.
std::optional<std::string> not_a_plan(const std::string& text, const std::string& shown);

}  // namespace krsx::tool
