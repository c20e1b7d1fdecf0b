#include "formats/tiles.h"

#include <algorithm>
#include <array>
#include <utility>

#include "formats/series.h"
#include "base/index.h"

namespace krsx::tiles {

namespace {

constexpr std::uint8_t kChainLeft = 137;
constexpr std::uint8_t kChainMiddle = 138;
constexpr std::uint8_t kChainRight = 140;

constexpr std::pair<int, int> kMirrorPairs[] = {
    {4, 5},     {6, 8},     {9, 11},    {12, 13},   {14, 16},   {17, 19},   {67, 68},
    {69, 70},   {71, 72},   {77, 78},   {79, 80},   {87, 88},   {89, 90},   {100, 102},
    {103, 105}, {113, 115}, {114, 116}, {133, 134}, {141, 143}, {142, 157}, {147, 148},
    {160, 161}, {162, 163}, {170, 171}, {174, 175}, {176, 177}, {178, 179},
};

constexpr std::array<std::uint8_t, 256> make_mirror_table() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t code = 0; code < table.size(); ++code)
    table[code] = static_cast<std::uint8_t>(code);
  for (auto [a, b] : kMirrorPairs) {
    table[as_index(a)] = static_cast<std::uint8_t>(b);
    table[as_index(b)] = static_cast<std::uint8_t>(a);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kMirrorTable = make_mirror_table();

// The mirror of every map cell but the chain's middle, which depends on the toggle: the table
// with the chain's ends made its middle, as tile_mirror makes them.
constexpr std::array<std::uint8_t, 256> make_map_mirror_table() {
  std::array<std::uint8_t, 256> table = make_mirror_table();
  table[kChainLeft] = kChainMiddle;
  table[kChainRight] = kChainMiddle;
  return table;
}
constexpr std::array<std::uint8_t, 256> kMapMirrorTable = make_map_mirror_table();

struct ColourRange {
  int first;
  int last;
  char digit;
};
// 99 sits between the grass and the road ranges and is drawn as road.
constexpr ColourRange kColourRanges[] = {
    {0, 39, '6'},    {40, 80, '4'},   {81, 84, '1'},   {85, 85, '3'},   {86, 86, '7'},
    {87, 92, '1'},   {93, 96, '6'},   {97, 98, '2'},   {99, 99, '6'},   {100, 167, '6'},
    {168, 171, '2'}, {172, 186, '6'}, {187, 188, '1'}, {189, 191, '6'}, {192, 255, '0'},
};

// The digit of every code, looked up once per cell of every preview row.
constexpr std::array<char, 256> colour_digits() {
  std::array<char, 256> digits{};
  for (int code = 0; code < 256; ++code) {
    digits[static_cast<std::size_t>(code)] = '0';
    for (const ColourRange& range : kColourRanges) {
      if (code >= range.first && code <= range.last)
        digits[static_cast<std::size_t>(code)] = range.digit;
    }
  }
  return digits;
}
constexpr std::array<char, 256> kColourDigits = colour_digits();

}  // namespace

std::uint8_t tile_mirror(std::uint8_t code, MirrorToggle& toggle) {
  if (code == kChainLeft || code == kChainRight) return kChainMiddle;
  if (code == kChainMiddle) {
    toggle.value = toggle.value == 0 ? 1 : 0;
    return toggle.value == 1 ? kChainLeft : kChainRight;
  }
  return kMirrorTable[code];
}

std::uint8_t direction_mirror(std::uint8_t code) {
  if (code >= '1' && code <= '7') return static_cast<std::uint8_t>('0' + 8 - (code - '0'));
  return code;
}

char colour_digit(std::uint8_t code) { return kColourDigits[code]; }

void colour_digits_to(std::string_view cells, char* out) {
  for (char cell : cells) *out++ = kColourDigits[static_cast<std::uint8_t>(cell)];
}

// The kind is settled once a row, and a map cell goes through a table unless it is the chain's
// middle, which tile_mirror turns by the toggle.
std::size_t mirror_row_to(std::string_view row, RowKind kind, MirrorToggle& toggle, char* out) {
  char* next = out;
  const std::size_t last = std::min<std::size_t>(row.size(), series::kCells);
  if (kind == RowKind::map) {
    for (std::size_t column = last; column > 0; --column) {
      const auto cell = static_cast<std::uint8_t>(row[column - 1]);
      std::uint8_t mirrored = kMapMirrorTable[cell];
      if (cell == kChainMiddle) mirrored = tile_mirror(cell, toggle);
      *next++ = static_cast<char>(mirrored);
    }
  } else {
    for (std::size_t column = last; column > 0; --column)
      *next++ = static_cast<char>(direction_mirror(static_cast<std::uint8_t>(row[column - 1])));
  }
  *next++ = '\r';
  *next++ = '\n';
  return static_cast<std::size_t>(next - out);
}

std::string mirror_row(std::string_view row, RowKind kind, MirrorToggle& toggle) {
  char mirrored[kMirroredRowBytes];
  return std::string(mirrored, mirror_row_to(row, kind, toggle, mirrored));
}

}  // namespace krsx::tiles
