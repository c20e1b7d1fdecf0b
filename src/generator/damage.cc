/*
 * Turns option strings such as "map-error=md1:50" into fields of a Damage and checks the finished
 * Damage for a conflict. add_damage passes each option to parse_damage, which finds the name in
 * kEntries, takes the given or default argument and hands it to small parsers that cut it at the
 * colon into section and rest. An argument that does not fit leaves this path as a thrown Refusal,
 * so callers outside see only a Result. check_damage belongs after the last option, because it
 * compares what separate options have set.
 */
#include "generator/damage.h"

#include <algorithm>
#include <charconv>

#include "formats/series.h"

namespace krsx::generator {

namespace {

// Thrown by the parsers below and caught in add_damage, which gives it back as an Error.
struct Refusal {
  std::string message;
};

// Being noreturn, it lets the callers use an optional right after the test that refuses an empty
// one.
[[noreturn]] void refuse(std::string_view option, std::string_view why) {
  throw Refusal{"damage " + std::string(option) + ": " + std::string(why)};
}

// The whole text must be decimal digits: "12x" stops before its end and gives nullopt, as do a
// sign, a space, empty text and a value too large for 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<SectionRef> parse_section(std::string_view text) {
  if (text.starts_with("krsx.")) text.remove_prefix(5);
  if (text == "lgo") return SectionRef{SectionRef::Kind::lgo, 0};
  if (text == "bgm") return SectionRef{SectionRef::Kind::bgm, 0};
  // Checking length and digit first makes text[2] readable and bounds the course: "md3" gives '3'
  // - '0' = 3, while "md0", "md9" and "md12" give nullopt.
  if (text.size() != 3 || text[2] < '1' || text[2] > '8') return std::nullopt;
  int course = text[2] - '0';
  if (text.starts_with("md")) return SectionRef::map(course);
  if (text.starts_with("vd")) return SectionRef::direction(course);
  return std::nullopt;
}

// "md3" or "md3:200"; the part after the colon comes back in rest.
SectionRef section_argument(std::string_view option, std::string_view arg, std::string_view& rest) {
  std::size_t colon = arg.find(':');
  // "md1" and "md1:" both leave rest empty, so callers read an empty rest as no second part given.
  rest = colon == std::string_view::npos ? std::string_view{} : arg.substr(colon + 1);
  auto section = parse_section(arg.substr(0, colon));
  if (!section) refuse(option, "unknown section (lgo, bgm, md1..md8, vd1..vd8)");
  return *section;
}

SectionRef grid_argument(std::string_view option, std::string_view arg, std::string_view& rest) {
  SectionRef section = section_argument(option, arg, rest);
  if (!section.is_grid()) refuse(option, "needs a map or direction section (md1..md8, vd1..vd8)");
  return section;
}

RowRef row_argument(std::string_view option, std::string_view arg) {
  std::string_view rest;
  SectionRef section = grid_argument(option, arg, rest);
  auto row = parse_number(rest);
  // The range is tested on the 64-bit value, before the cast to int, so a huge number cannot wrap
  // into a valid row. A missing row fails here too, since parse_number gives nullopt for empty
  // text.
  if (!row || *row < 1 || *row > static_cast<std::uint64_t>(series::kGridRows)) {
    refuse(option, "needs a row 1..510 after the section, as in md1:50");
  }
  return {section, static_cast<int>(*row)};
}

// One row of the table behind both parsing and help. A new name also needs its own branch in
// parse_damage: without one the option would be accepted and change nothing.
struct Entry {
  std::string_view name;
  std::string_view default_arg;  // used when the option has no "=ARG"
  std::string_view help;
};

// clang-format off
constexpr Entry kEntries[] = {
    {"map-error", "md1:50", "map-error=mdC:ROW   map row ROW of course C has no open lane"},
    {"literal-across", "all",
     "literal-across[=SECTION]  grid encoded with literal runs that cross row ends (default: all grids)"},
    {"exact27", "md1:10", "exact27=SECTION:ROW  row ends with a repeat run that reaches exactly 27"},
    {"overshoot", "md1:30", "overshoot=SECTION:ROW  row ends with a repeat run that passes column 27"},
    {"truncate", "md2:100", "truncate=SECTION:ROW | BYTES  file ends inside that row, or after BYTES bytes"},
    {"missing", "md1", "missing=SECTION      section left out of the file"},
    {"shuffle", "1", "shuffle[=SEED]       course sections after the bgm section in a shuffled order"},
    {"trailing", "vd1:40", "trailing=SECTION[:N] N bytes (default 40) after the grid of SECTION"},
    {"marker", "md1:120",
     "marker=SECTION[:ROW] the text krsx.md inside the data (grid row ROW, default 120; lgo, bgm: amid the "
     "data)"},
    {"wrong-length", "md1",
     "wrong-length=SECTION[:N]  data length field N instead of the true length (default: true length + "
     "1000)"},
};
// clang-format on

}  // namespace

std::string SectionRef::short_name() const {
  switch (kind) {
    case Kind::lgo: return "lgo";
    case Kind::bgm: return "bgm";
    case Kind::map: return "md" + std::to_string(course);
    case Kind::direction: return "vd" + std::to_string(course);
  }
  // Reached only when kind holds none of the four enumerators.
  return {};
}

std::string SectionRef::name() const { return "krsx." + short_name(); }

// A new field of Damage must be added here as well. The optionals count once they are set,
// whatever their value, so "truncate=0" and "shuffle=0" are damages too.
bool Damage::any() const {
  return !map_errors.empty() || !literal_across.empty() || !exact27.empty() || !overshoot.empty() ||
         truncate_in_row || truncate_bytes || !missing.empty() || shuffle_seed ||
         !trailing.empty() || !markers.empty() || !wrong_lengths.empty();
}

bool Damage::has_marker_in(const SectionRef& section) const {
  for (const RowRef& marker : markers) {
    if (marker.section == section) return true;
  }
  return false;
}

// The range is needed beside the remainders: rows 1, 500 and 501 also leave 0 or 1 but lie outside
// 50..451. Eighteen rows remain, two at each of nine boundaries.
bool is_boundary_row(int row) {
  return row >= 50 && row <= 451 && (row % 50 == 0 || row % 50 == 1);
}

namespace {

void parse_damage(Damage& damage, std::string_view option) {
  std::size_t equals = option.find('=');
  std::string_view name = option.substr(0, equals);
  const Entry* entry = nullptr;
  for (const Entry& candidate : kEntries) {
    if (candidate.name == name) entry = &candidate;
  }
  if (entry == nullptr) refuse(option, "unknown damage (see --help)");
  // The default applies only without an equals sign; "shuffle=" passes an empty argument, which is
  // then refused.
  std::string_view arg =
      equals == std::string_view::npos ? entry->default_arg : option.substr(equals + 1);
  std::string_view rest;

  if (name == "map-error") {
    RowRef row = row_argument(option, arg);
    // row_argument lets direction grids through, so the map-only rule is enforced here.
    if (row.section.kind != SectionRef::Kind::map) refuse(option, "needs a map section (md1..md8)");
    damage.map_errors.push_back(row);
  } else if (name == "literal-across") {
    if (arg == "all") {
      for (int course = 1; course <= 8; ++course) {
        damage.literal_across.push_back(SectionRef::map(course));
        damage.literal_across.push_back(SectionRef::direction(course));
      }
    } else {
      damage.literal_across.push_back(grid_argument(option, arg, rest));
      if (!rest.empty()) refuse(option, "takes a section only");
    }
  } else if (name == "exact27") {
    damage.exact27.push_back(row_argument(option, arg));
  } else if (name == "overshoot") {
    damage.overshoot.push_back(row_argument(option, arg));
  } else if (name == "truncate") {
    // A plain number is tried first. "md2:100" fails as a number at its first letter and is then
    // read as a section and row.
    if (auto bytes = parse_number(arg)) {
      damage.truncate_bytes = static_cast<std::size_t>(*bytes);
    } else {
      damage.truncate_in_row = row_argument(option, arg);
    }
  } else if (name == "missing") {
    damage.missing.push_back(section_argument(option, arg, rest));
    if (!rest.empty()) refuse(option, "takes a section only");
  } else if (name == "shuffle") {
    auto seed = parse_number(arg);
    if (!seed) refuse(option, "needs a number");
    damage.shuffle_seed = static_cast<std::uint32_t>(*seed);
  } else if (name == "trailing") {
    SectionRef section = grid_argument(option, arg, rest);
    Damage::Trailing trailing{section, 40};
    if (!rest.empty()) {
      auto bytes = parse_number(rest);
      if (!bytes || *bytes < 1 || *bytes > 10000) refuse(option, "needs a byte count 1..10000");
      trailing.bytes = static_cast<int>(*bytes);
    }
    damage.trailing.push_back(trailing);
  } else if (name == "marker") {
    SectionRef section = section_argument(option, arg, rest);
    // Row 120 is the default and no boundary row. For lgo and bgm the field still holds 120,
    // though it names no row there.
    RowRef marker{section, 120};
    if (section.is_grid()) {
      if (!rest.empty()) marker = row_argument(option, arg);
      // Only map grids have this limit, as direction rows carry no lane codes: vd1:50 is accepted,
      // md1:50 is not.
      if (section.kind == SectionRef::Kind::map && is_boundary_row(marker.row)) {
        refuse(option, "the row must not be a piece boundary row (50, 51, 100, ...)");
      }
    } else if (!rest.empty()) {
      refuse(option, "takes no row in the lgo and bgm sections");
    }
    damage.markers.push_back(marker);
  } else if (name == "wrong-length") {
    SectionRef section = section_argument(option, arg, rest);
    // nullopt stands for the true length + 1000, which keeps an explicit 0 distinct from no value.
    Damage::WrongLength wrong{section, std::nullopt};
    if (!rest.empty()) {
      auto value = parse_number(rest);
      if (!value || *value > 65535) refuse(option, "needs a length 0..65535");
      wrong.value = static_cast<std::uint32_t>(*value);
    }
    damage.wrong_lengths.push_back(wrong);
  }
}

}  // namespace

// Options add up over calls: lists grow, while a repeated shuffle seed, byte count or cut row
// replaces the earlier one. The two kinds of truncate do not clear each other.
Result<void> add_damage(Damage& damage, std::string_view option) {
  try {
    parse_damage(damage, option);
  } catch (const Refusal& refusal) {
    return Error{refusal.message};
  }
  return {};
}

// Only a cut given by row can conflict; a cut by byte count names no section.
Result<void> check_damage(const Damage& damage) {
  if (damage.truncate_in_row &&
      std::find(damage.missing.begin(), damage.missing.end(), damage.truncate_in_row->section) !=
          damage.missing.end()) {
    return Error{"damage truncate: " + damage.truncate_in_row->section.name() +
                 " is missing from the file"};
  }
  return {};
}

// Both the list and the examples come from kEntries, so a new entry shows up in the help by
// itself.
std::string damage_help() {
  std::string text;
  for (const Entry& entry : kEntries) {
    text += "  ";
    text += entry.help;
    text += "\n";
  }
  text +=
      "SECTION is lgo, bgm, md1..md8 (map grids) or vd1..vd8 (direction grids); ROW counts from "
      "1.\n"
      "A damage given without =ARG uses its example: ";
  bool first = true;
  for (const Entry& entry : kEntries) {
    if (!first) text += ", ";
    first = false;
    text += std::string(entry.name) + "=" + std::string(entry.default_arg);
  }
  text += ".\n";
  return text;
}

}  // namespace krsx::generator
