// The damages that the generator can build into a series file, for the fixtures of the tests:
// each one reproduces a fault that real series files show or that the library maker must survive.
// A Damage is built from command-line style options ("map-error=md1:50") and read by both
// make_series (damages to the grids themselves) and encode (damages to the file's bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace krsx::generator {

// One section of a series file: the lgo or bgm section, or a course's map or direction section.
struct SectionRef {
  enum class Kind { lgo, bgm, map, direction };
  Kind kind = Kind::lgo;
  int course = 0;  // 1..8 for map and direction sections

  static SectionRef map(int course) { return {Kind::map, course}; }
  static SectionRef direction(int course) { return {Kind::direction, course}; }
  bool is_grid() const { return kind == Kind::map || kind == Kind::direction; }
  // "krsx.lgo", "krsx.md3", ...
  std::string name() const;
  // "lgo", "md3", ...
  std::string short_name() const;
  bool operator==(const SectionRef&) const = default;
};

// A row 1..510 of a grid section.
struct RowRef {
  SectionRef section;
  int row = 1;
  bool operator==(const RowRef&) const = default;
};

struct Damage {
  // Map rows without any open lane.
  std::vector<RowRef> map_errors;
  // Grids encoded as one stream whose literal runs go on across row ends.
  std::vector<SectionRef> literal_across;
  // Rows whose last repeat run (the row's LF) brings the count to exactly 27.
  std::vector<RowRef> exact27;
  // Rows whose last repeat run goes past column 27.
  std::vector<RowRef> overshoot;
  // The file ends inside this row (rows before it are complete).
  std::optional<RowRef> truncate_in_row;
  // The file is cut to this many bytes.
  std::optional<std::size_t> truncate_bytes;
  // Sections left out of the file.
  std::vector<SectionRef> missing;
  // The course sections after the bgm section in a shuffled order (never the usual one).
  std::optional<std::uint32_t> shuffle_seed;
  // Bytes after a grid, up to the next section.
  struct Trailing {
    SectionRef section;
    int bytes = 40;
  };
  std::vector<Trailing> trailing;
  // The text "krsx.md" inside a section's data: in the cells of a grid row, or amid lgo/bgm data.
  std::vector<RowRef> markers;
  // Data length fields that do not give the data's length.
  struct WrongLength {
    SectionRef section;
    std::optional<std::uint32_t> value;  // default: the true length + 1000
  };
  std::vector<WrongLength> wrong_lengths;

  bool any() const;
  bool has_marker_in(const SectionRef& section) const;
};

// Adds one option, "NAME" or "NAME=ARG", to damage; an error for the user when the name is
// unknown or the argument does not fit.
Result<void> add_damage(Damage& damage, std::string_view option);
// Whether the damages fit together (a cut inside a section that is left out does not); encode()
// takes only damages that do.
Result<void> check_damage(const Damage& damage);

// The list of damages with their arguments, for --help.
std::string damage_help();

// The rows 50, 51, 100, 101, ..., 450, 451 of a map grid, whose lane codes go into the pieces'
// header lines.
bool is_boundary_row(int row);

}  // namespace krsx::generator
