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

namespace krsx::tool {

class FolderFiles {
 public:
  // The files of a folder on disk.
  explicit FolderFiles(std::string directory) : directory_(std::move(directory)) {}
  // Files held in memory, by name (as a page holds the files a user opened); every other name
  // is missing, and names are shown as they are.
  explicit FolderFiles(const std::map<std::string, std::string>& files);

  // nullptr when the file is missing or cannot be read.
  const std::string* header_file();
  const std::string* library(int number);
  series_build::LibraryFiles libraries();
  // The name under which a file of the folder is reported.
  std::string shown_name(const std::string& name) const;
  const std::string& directory() const { return directory_; }

 private:
  const std::string* file(const std::string& name);

  std::string directory_;
  bool on_disk_ = true;
  std::map<std::string, std::optional<std::string>> files_;
};

struct PlanBuild {
  std::optional<plan::Reading> reading;  // when the plan could be read
  std::string bytes;                     // the series file; empty after a fault
  std::vector<series_build::Fault> faults;
  std::vector<std::string> fault_lines;  // each fault as it is reported

  bool sound() const { return faults.empty(); }
};

// Reads the plan at plan_path and builds its series from the files of directory.
PlanBuild build_from_plan(const std::string& plan_path, const std::string& directory);

// True when the text reads as a plan: its first line that is neither blank nor a comment
// begins with "course".
bool looks_like_plan(const std::string& text);

}  // namespace krsx::tool
