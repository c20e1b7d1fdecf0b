// Where the course maker's plan may be written (--plan FILE): its folder is there and takes a new
// file, and nothing but a regular file has its name. Both the programs and the page check it
// before the dialogue starts, so that a whole run is not spent on a plan that cannot be kept.
#pragma once

#include <string>

#include "base/result.h"
#include "console/file_system.h"

namespace krsx {

// Nothing when the plan can be written in folder, else the usage error to show:
// "--plan: 'NAME' is a folder, not a regular file: nothing is written over it".
Result<void> check_plan_place(const FileSystem& folder, const std::string& plan_file);

}  // namespace krsx
