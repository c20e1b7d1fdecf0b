// The course plan of an existing series file, recovered by matching each course's ten pieces
// against the library files of a folder: a library piece matches a course position when its map
// rows and its direction rows, used as stored or mirrored, are the rows of the series at that
// place, when it connects to the piece matched before it and its exit code is not 111, as the
// piece search demands, and at position 1 when its section headers are those of the course's
// sections (but for the course digit and the data length field). Mirrored map rows are tried
// with the 137/138/140 chain carried on from the pieces before, then with the other image,
// which gives the piece a chain mark.
//
// Several pieces may match at a position (libraries with the same rows), and the one taken
// decides which can follow (its exit code, its chain), so every match is tried, position by
// position through the whole series, and the first choice in library order (stored before
// mirrored) that matches every position is kept; a note names the other pieces that match
// there. Only when no choice gets through is a position reported as matched by nothing.
#pragma once

#include <array>
#include <optional>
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
  Findings findings;  // a position that nothing matches is a problem; the rest notes
  bool sound() const { return findings.sound(); }
};

RecoveredPlan recover_plan(std::string_view series_bytes, FolderFiles& files);

// Where the series of a recovered plan, built again, first differs from the series it was read
// from (an offset, with the course, the section and the byte in it), or nothing when the bytes
// are the same.
std::optional<Finding> rebuild_difference(std::string_view series_bytes, std::string_view built);

// Why a sound recovered plan is no plan of the series: its series, built from the same files,
// does not build or is not these bytes. Nothing when it makes the series again byte for byte.
std::optional<Finding> rebuild_fault(std::string_view series_bytes, const RecoveredPlan& recovered,
                                     FolderFiles& files);

}  // namespace krsx::tool
