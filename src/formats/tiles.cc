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

constexpr std::array<std::uint8_t, 256> make_direction_mirror_table() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t code = 0; code < table.size(); ++code)
    table[code] = code >= '1' && code <= '7' ? static_cast<std::uint8_t>('0' + 8 - (code - '0'))
                                             : static_cast<std::uint8_t>(code);
  return table;
}
constexpr std::array<std::uint8_t, 256> kDirectionMirrorTable = make_direction_mirror_table();

// Each of count cells through the table into out, in reverse order or not. A whole row's count
// is known when compiled, and its loop unrolled to a lookup and a store a cell.
template <bool kReversed>
void through_table(const std::array<std::uint8_t, 256>& table, const char* cells, std::size_t count,
                   std::uint8_t* out) {
  constexpr auto kRowCells = static_cast<std::size_t>(series::kCells);
  if (count == kRowCells) {
#pragma GCC unroll 25
    for (std::size_t column = 0; column < kRowCells; ++column)
      out[kReversed ? kRowCells - 1 - column : column] =
          table[static_cast<std::uint8_t>(cells[column])];
    return;
  }
  for (std::size_t column = 0; column < count; ++column)
    out[kReversed ? count - 1 - column : column] = table[static_cast<std::uint8_t>(cells[column])];
}

// The cells from the last to the first, each through the table.
void reverse_through(const std::array<std::uint8_t, 256>& table, std::string_view cells,
                     char* out) {
  through_table<true>(table, cells.data(), cells.size(), reinterpret_cast<std::uint8_t*>(out));
}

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

// The digit of every code.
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

// The colour of every code, looked up once per cell of every preview row.
constexpr std::array<std::uint8_t, 256> colour_values() {
  std::array<std::uint8_t, 256> values{};
  for (std::size_t code = 0; code < values.size(); ++code)
    values[code] = static_cast<std::uint8_t>(kColourDigits[code] - '0');
  return values;
}
constexpr std::array<std::uint8_t, 256> kColourValues = colour_values();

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

void colour_values_to(std::string_view cells, std::uint8_t* out) {
  through_table<false>(kColourValues, cells.data(), cells.size(), out);
}

// Every cell goes through a table; in a map row that holds the chain's middle, those cells are
// then turned by the toggle, from the last cell to the first as tile_mirror meets them.
std::size_t mirror_row_to(std::string_view row, RowKind kind, MirrorToggle& toggle, char* out) {
  const std::string_view cells = row.substr(0, std::min<std::size_t>(row.size(), series::kCells));
  const std::size_t count = cells.size();
  if (kind == RowKind::map) {
    reverse_through(kMapMirrorTable, cells, out);
    if (cells.find(static_cast<char>(kChainMiddle)) != std::string_view::npos) {
      for (std::size_t column = count; column > 0; --column) {
        const auto cell = static_cast<std::uint8_t>(cells[column - 1]);
        if (cell == kChainMiddle)
          out[count - column] = static_cast<char>(tile_mirror(cell, toggle));
      }
    }
  } else {
    reverse_through(kDirectionMirrorTable, cells, out);
  }
  out[count] = '\r';
  out[count + 1] = '\n';
  return count + 2;
}

std::string mirror_row(std::string_view row, RowKind kind, MirrorToggle& toggle) {
  char mirrored[kMirroredRowBytes];
  return std::string(mirrored, mirror_row_to(row, kind, toggle, mirrored));
}

}  // namespace krsx::tiles
