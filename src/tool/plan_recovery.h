// The course plan of an existing series file, recovered by matching each course's ten pieces
// against the library files of a folder: a library piece matches a course position when its map
// rows and its direction rows, used as stored or mirrored, are the rows of the series at that
// place, when it connects to the piece matched before it and its exit code is not 111, as the
// piece search demands, and at position 1 when its section headers are those of the course's
// sections (but for the course digit and the data length field). Mirrored map rows are tried
// with the 137/138/140 chain carried on from the pieces before, then with the other image,
// which gives the piece a chain mark. Where several pieces match, the first in library order
// (stored before mirrored) is taken and a note names the others.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "formats/plan.h"
#include "tool/findings.h"
#include "tool/plan_files.h"

namespace krsx::tool {

struct RecoveredPlan {
  plan::Series series{};
  // Per course and position: whether a piece matched.
  std::array<std::array<bool, plan::kPositions>, plan::kCourses> matched{};
  Findings findings;           // a position that nothing matches is a problem; the rest notes
  bool sound() const { return findings.sound(); }
};

RecoveredPlan recover_plan(std::string_view series_bytes, FolderFiles& files);

}  // namespace krsx::tool
