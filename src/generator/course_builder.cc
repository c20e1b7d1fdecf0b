#include "generator/course_builder.h"

#include <stdexcept>
#include <utility>

#include "generator/damage.h"

namespace krsx::generator {

namespace {

using Tiles = std::vector<std::uint8_t>;
using Pair = std::pair<std::uint8_t, std::uint8_t>;

// Tile 107 is "k", the first letter of every section marker; leaving it out of the palette keeps
// marker text out of the encoded grids (run counts and literal lengths stay below 107).
const Tiles kRoad = {0,   1,   2,   3,   10,  13,  20,  21,  22,  23,  24,  25,  26,  30,
                     31,  35,  39,  93,  94,  95,  96,  101, 104, 106, 108, 110, 112, 120,
                     125, 130, 136, 139, 150, 155, 172, 173, 180, 185, 189, 190, 191};
const Tiles kGrass = {97, 98, 168, 169, 170, 171};
const Tiles kWater = {85};
const Tiles kSnow = {86};
const Tiles kOil = {81, 82, 83, 84, 87, 88, 89, 90, 91, 92, 187, 188};
const std::vector<const Tiles*> kEdges = {&kGrass, &kGrass, &kWater, &kSnow, &kOil};

// Tiles with a mirror image that is not an obstacle, left tile first.
const std::vector<Pair> kMirrorPairs = {
    {4, 5},     {6, 8},     {9, 11},    {12, 13},   {14, 16},   {17, 19},   {87, 88},   {89, 90},
    {100, 102}, {103, 105}, {113, 115}, {114, 116}, {133, 134}, {141, 143}, {142, 157}, {147, 148},
    {160, 161}, {162, 163}, {170, 171}, {174, 175}, {176, 177}, {178, 179}, {137, 140}, {140, 137}};
const std::vector<Pair> kObstaclePairs = {{67, 68}, {69, 70}, {71, 72}, {77, 78}, {79, 80}};

// End columns and the inner columns of each lane (1-based).
constexpr int kLaneEnds[3][2] = {{2, 9}, {9, 17}, {17, 24}};
constexpr int kLaneInner[3][2] = {{3, 8}, {10, 16}, {18, 23}};

bool is_lane_end(int column) { return column == 2 || column == 9 || column == 17 || column == 24; }

std::uint8_t obstacle(Random& random) { return static_cast<std::uint8_t>(random.between(40, 80)); }

class RowCells {
 public:
  explicit RowCells(std::uint8_t road) : cells_(25, static_cast<char>(road)) {}
  void set(int column, std::uint8_t tile) {
    cells_[static_cast<std::size_t>(column - 1)] = static_cast<char>(tile);
  }
  std::uint8_t at(int column) const {
    return static_cast<std::uint8_t>(cells_[static_cast<std::size_t>(column - 1)]);
  }
  std::string row() const { return cells_ + "\r\n"; }

 private:
  std::string cells_;
};

void vary_road(Random& random, RowCells& cells) {
  for (int column = 2; column <= 24; ++column) {
    if (random.chance(8)) cells.set(column, random.pick(kRoad));
  }
}

// A patch of the stretch's edge surface (oil on the road, a puddle, snow) away from the lane ends.
void add_patch(Random& random, const Theme& theme, RowCells& cells) {
  if (!random.chance(25)) return;
  int start = random.between(3, 22);
  int length = random.between(1, 4);
  std::uint8_t tile = random.pick(*theme.edge);
  for (int column = start; column < start + length && column <= 23; ++column) {
    if (!is_lane_end(column)) cells.set(column, tile);
  }
}

// Mirror images stand at mirrored columns c and 26 - c; inner columns mirror to inner columns.
void add_mirror_pair(Random& random, RowCells& cells) {
  if (random.chance(20)) {
    const Pair& pair = random.pick(kMirrorPairs);
    int column = random.chance(50) ? random.between(3, 8) : random.between(10, 12);
    cells.set(column, pair.first);
    cells.set(26 - column, pair.second);
  }
  if (random.chance(6)) cells.set(13, 138);
}

void set_edges(Random& random, const Theme& theme, RowCells& cells) {
  int style = random.below(10);
  if (style < 2) {
    const Pair& pair = random.pick(kObstaclePairs);
    cells.set(1, pair.first);
    cells.set(25, pair.second);
  } else if (style < 4) {
    cells.set(1, obstacle(random));
    cells.set(25, obstacle(random));
  } else {
    cells.set(1, random.pick(*theme.edge));
    cells.set(25, random.pick(*theme.edge));
  }
}

void set_lane_ends(Random& random, const Theme& theme, LaneSet open, RowCells& cells) {
  bool needs_obstacle[26] = {};
  for (int lane = 0; lane < 3; ++lane) {
    if (open & (1 << lane)) {
      needs_obstacle[kLaneEnds[lane][0]] = true;
      needs_obstacle[kLaneEnds[lane][1]] = true;
    }
  }
  for (int column : {2, 9, 17, 24}) {
    if (needs_obstacle[column]) {
      cells.set(column, obstacle(random));
    } else {
      cells.set(column, random.chance(60) ? theme.road : random.pick(*theme.edge));
    }
  }
  if (needs_obstacle[2] && needs_obstacle[24] && random.chance(40)) {
    const Pair& pair = random.pick(kObstaclePairs);
    cells.set(2, pair.first);
    cells.set(24, pair.second);
  }
}

// A closed lane whose two ends are both obstacles (its neighbours are open) needs an obstacle
// inside; other closed lanes get one now and then, as a wall across them.
void block_closed_lanes(Random& random, LaneSet open, RowCells& cells) {
  for (int lane = 0; lane < 3; ++lane) {
    if (open & (1 << lane)) continue;
    bool both_ends = is_obstacle_tile(cells.at(kLaneEnds[lane][0])) &&
                     is_obstacle_tile(cells.at(kLaneEnds[lane][1]));
    if (both_ends || random.chance(30)) {
      int first = random.between(kLaneInner[lane][0], kLaneInner[lane][1]);
      int width = random.between(1, 3);
      for (int column = first; column < first + width && column <= kLaneInner[lane][1]; ++column) {
        cells.set(column, obstacle(random));
      }
    }
  }
}

// A lane set for a boundary row: never empty.
LaneSet some_lanes(Random& random) { return random.between(1, kAllLanes); }

// A lane set that shares at least one open lane with earlier, as the rows on both sides of a
// piece boundary do on a real course.
LaneSet connected_lanes(Random& random, LaneSet earlier) {
  if (random.chance(50)) return earlier;
  for (;;) {
    LaneSet candidate = some_lanes(random);
    if (candidate & earlier) return candidate;
  }
}

}  // namespace

Theme random_theme(Random& random) {
  Theme theme;
  theme.road = random.pick(kRoad);
  theme.edge = random.pick(kEdges);
  return theme;
}

std::string build_map_row(Random& random, const Theme& theme, LaneSet open) {
  RowCells cells(theme.road);
  vary_road(random, cells);
  add_patch(random, theme, cells);
  add_mirror_pair(random, cells);
  set_edges(random, theme, cells);
  set_lane_ends(random, theme, open, cells);
  block_closed_lanes(random, open, cells);
  std::string row = cells.row();
  if (open_lanes(row) != open) throw std::logic_error("map row built with the wrong lanes");
  return row;
}

std::vector<std::string> build_map_rows(Random& random) {
  // The lanes of the last row of pieces 0..8 and the first row of pieces 1..9. The exits run
  // through all seven sets of open lanes once, in a random order, and two more.
  std::vector<LaneSet> exits;
  for (LaneSet lanes = 1; lanes <= kAllLanes; ++lanes) exits.push_back(lanes);
  exits.push_back(some_lanes(random));
  exits.push_back(some_lanes(random));
  random.shuffle(exits);
  std::vector<LaneSet> entries(10);
  entries[0] = some_lanes(random);
  for (int piece = 1; piece <= 9; ++piece)
    entries[static_cast<std::size_t>(piece)] =
        connected_lanes(random, exits[static_cast<std::size_t>(piece - 1)]);
  exits.push_back(some_lanes(random));  // the last piece's end, which no code records

  std::vector<std::string> rows;
  Theme theme = random_theme(random);
  int stretch_end = random.between(20, 80);
  for (int piece = 0; piece <= 9; ++piece) {
    int first = 50 * piece + 1;
    int last = piece == 9 ? 510 : first + 49;
    int change = random.between(first + 4, last - 4);
    for (int row = first; row <= last; ++row) {
      if (row > stretch_end) {
        theme = random_theme(random);
        stretch_end = row + random.between(20, 80);
      }
      LaneSet lanes = row < change ? entries[static_cast<std::size_t>(piece)]
                                   : exits[static_cast<std::size_t>(piece)];
      if (!is_boundary_row(row) && random.chance(3)) lanes = random.between(0, kAllLanes);
      rows.push_back(build_map_row(random, theme, lanes));
    }
  }
  return rows;
}

std::vector<std::string> build_direction_rows(Random& random) {
  std::vector<std::string> rows;
  char digit = '0';
  int stretch_end = 0;
  for (int row = 1; row <= 510; ++row) {
    if (row > stretch_end) {
      digit = static_cast<char>('0' + random.below(10));
      stretch_end = row + random.between(5, 40);
    }
    std::string cells(25, digit);
    cells.front() = '0';
    cells.back() = '0';
    if (random.chance(15)) {
      int column = random.between(2, 22);
      for (int c = column; c < column + 3; ++c)
        cells[static_cast<std::size_t>(c - 1)] = static_cast<char>('0' + random.below(10));
    }
    rows.push_back(cells + "\r\n");
  }
  return rows;
}

}  // namespace krsx::generator
