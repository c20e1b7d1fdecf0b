// Leftovers: the new files ("NAME.part-PID", "NAME.part-PID-N", whole_file.h) that a run killed
// while it wrote (SIGKILL, a crash, a power cut) could not remove. Only a run that holds the
// folder's lock removes them, since no other run can be writing there then; and only those whose
// NAME the caller owns and whose process is gone, so that nobody else's file is touched.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_system.h"

namespace krsx {

// The process of a leftover's name ("KRSX.MAK.part-4242-2" gives 4242) and the name it was to
// take ("KRSX.MAK"), or a pid of 0 when the name is no leftover's.
struct LeftoverName {
  std::string target;
  int pid = 0;
};
LeftoverName leftover_name(std::string_view name);

// Whether a process of that number runs (kill with signal 0).
bool process_alive(int pid);

// Removes the leftovers among names (the folder's, as listed already) whose target `ours`
// accepts and whose process is neither this one nor alive; gives a line for the user for each one
// removed.
std::vector<std::string> remove_leftovers(FileSystem& folder, const std::vector<std::string>& names,
                                          const std::function<bool(std::string_view)>& ours,
                                          const std::function<bool(int)>& alive = process_alive);

}  // namespace krsx
