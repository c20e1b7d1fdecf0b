#include "program/plan_place.h"

#include "console/whole_file.h"

namespace krsx {

Result<void> check_plan_place(const FileSystem& folder, const std::string& plan_file) {
  Result<void> fit = check_target(folder, plan_file);
  if (!fit) return Error{"--plan: '" + plan_file + "' " + fit.message()};
  return {};
}

}  // namespace krsx
