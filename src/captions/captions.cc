#include "captions/captions.h"

#include <algorithm>
#include <optional>

#include "console/sjis.h"

namespace krsx::captions {
namespace {

// A text of the table and its caption. In the text, {n} stands for a number (its digits are
// $1, $2, ... in the caption, in order), {w} for a word without blanks (a file name), {*} for any
// text up to what follows it (an answer as typed) ($#1 in the caption is a number without its
// leading zeros), and a blank for any run of blanks, none
// included. Lines are matched as normalize() leaves them: full-width blanks and digits as ASCII.
struct Rule {
  const char* text;
  Kind kind;
  const char* english;
};

// Where two rules could match at the same place, the first one listed wins: a text that holds
// another comes before it.
// clang-format off
constexpr Rule kRules[] = {
    // The course maker: the library count and the output file.
    {"1シリーズにつきﾗｲﾌﾞﾗﾘｨの数は8コです。", Kind::message, "One series makes 8 library files."},
    {"ﾗｲﾌﾞﾗﾘｨ(KRSXLIB.M*)はいくつまでありますか(8〜80)", Kind::prompt,
     "How far do your KRSXLIB.M* files go? Type 8 to 80, Enter | 0 quits"},
    {"{w}が存在します。", Kind::message, "$1 exists already."},
    {"{w}を新規作成しますので", Kind::part, ""},
    {"まず、現行ファイル({w})を削除します。よろしいですか？", Kind::message,
     "$1 is made anew, so the present one is deleted first. All right?"},
    {"{w}を新規作成します。よろしいですか？", Kind::message, "$1 is made anew. All right?"},
    {"YES= Y NO= N QUIT= Q", Kind::prompt, "Y yes | N no, ask the count again | Q quit"},
    {"KRSXLIB.HEDがありません。", Kind::message,
     "KRSXLIB.HED is missing: run KRSXLIB first to make the library files."},
    {"つながるﾋﾟｰｽがありません。KRSX.MAKを削除して終了します。 何かキーを押して下さい",
     Kind::key_wait, "No piece connects: KRSX.MAK is deleted and the program ends. Any key"},
    {"何かキーを押して下さい", Kind::key_wait, "Press any key."},
    // The library maker's missing series file, before the course maker's missing library file.
    {"KRSX.LB{*} がありません。", Kind::message, "KRSX.LB$1 is missing."},
    {"{w}がありません。", Kind::message, "$1 is missing: passed over."},
    {"{w}が壊れてます。", Kind::message, "$1 is damaged: passed over."},
    // The course maker's search screen.
    {"道 草 水", Kind::legend, "yellow road, green grass, cyan water"},
    {"雪 障害", Kind::legend, "white snow, red obstacle"},
    {"ｵｲﾙ,ﾀﾞ-ﾄ他", Kind::legend, "blue oil, dirt and others"},
    // The legend's words as they come, one by one.
    {"道", Kind::legend, "yellow road"},
    {"草", Kind::legend, "green grass"},
    {"水", Kind::legend, "cyan water"},
    {"雪", Kind::legend, "white snow"},
    {"障害", Kind::legend, "red obstacle"},
    {"COURSE NO {n}", Kind::label, "Course $1"},
    {"M_LIB M{n}-{w}", Kind::label, "piece M$1-$2 (library $#1, piece $2)"},
    {"V_LIB M{n}-{w}", Kind::label, "directions from piece M$1-$2"},
    {"REVERSE", Kind::label, "mirrored"},
    {"OK = Y", Kind::menu, ""},
    {"NEXT = N or↓", Kind::menu, ""},
    {"JUMP = LIB NO", Kind::menu, ""},
    {"AUTO = A", Kind::menu, ""},
    {"QUIT = Q", Kind::menu, ""},
    {"SELECT ?", Kind::prompt, "Y take | N/Down next | a number: that library | A auto | Q quit"},
    {"ﾘﾋﾟｰﾄ", Kind::message, "Repeat: every fitting piece has been shown; the list starts over."},
    {"SERCH 手詰まり", Kind::message,
     "Search stuck: every fitting piece is used; earlier ones may come again."},
    {"SERCH {n}", Kind::message, "Searching: $1 fitting pieces passed over, used in this series."},
    {"ｺｰｽを破棄し", Kind::part, ""},
    {"終了します", Kind::part, ""},
    {"OK (Y/N)", Kind::prompt, "Discard the courses and quit? Y quits | any other answer goes back"},
    // The end of both programs (the library maker's with a full stop).
    {"終了しました。", Kind::message, "Finished."},
    {"終了しました", Kind::key_wait, "Finished: KRSX.MAK is complete. Any key ends the program."},
    // A line of input with a comma in it.
    {"?Redo from start", Kind::message, "The answer holds a comma: type it again."},
    // The library maker.
    {"ライブラリィルールに基づいたシリーズデータ(KRSX.DAT)を", Kind::part, ""},
    {"KRSX.LBn (n=0〜9)にﾘﾈｰﾑして下さい。", Kind::message,
     "Rename the series file KRSX.DAT to KRSX.LBn first (n from 0 to 9)."},
    {"どのシリーズ(KRSX.LBn)をライブラリィ化しますか (0-9,QUIT= Q)", Kind::prompt,
     "Which series KRSX.LBn becomes library files? Its digit 0 to 9 | Q quit"},
    {"KRSXLIB.{w} 〜 KRSXLIB.{w} にﾗｲﾌﾞﾗﾘｨ化します。", Kind::message,
     "The series becomes the library files KRSXLIB.$1 to KRSXLIB.$2."},
    {"KRSXLIB.HEDを作成しました。", Kind::message, "KRSXLIB.HED has been made."},
    {"コース {n}をライブラリィ化しますか (YES= ANY /Next= N/ QUIT= Q)", Kind::prompt,
     "Make course $1 into a library file? Enter: yes | N skip it | Q quit"},
    {"コース {n} 検索中", Kind::message, "Course $1: searching the series file."},
    {"コース {n} は変換できません: {w} がありません", Kind::message,
     "Course $1 is not converted: the series file has no $2 section."},
    {"マップ ﾗｲﾌﾞﾗﾘｨ 作成中", Kind::message, "Making the map library."},
    {"方 向 ﾗｲﾌﾞﾗﾘｨ 作成中", Kind::message, "Making the direction library."},
    // The course number, before its question is printed beside it.
    {"コース {n}", Kind::label, "Course $1"},
    {"MAP ERROR LINE {n}", Kind::message, "Map error: no lane passes row $1, a piece's edge."},
    {"続けますか(YES= ANY/QUIT= Q)", Kind::prompt,
     "Go on? Enter: yes | Q quits and deletes this library file"},
};
// clang-format on

constexpr const char* kLegend =
    "yellow road, green grass, cyan water, white snow, red obstacle, blue oil, dirt";

// Full-width blanks and digits as their ASCII forms: the library maker writes the course number
// in full width, and its messages pad with full-width blanks.
// Written in place (never longer than the line), with no call in the loop that might throw: the
// page captions every row that changed, and built to WebAssembly each such call would go out
// through JavaScript.
std::string normalize(std::string_view utf8) {
  std::string out(utf8.size(), '\0');
  char* end = out.data();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    std::string_view rest = utf8.substr(i);
    if (rest.starts_with("\xE3\x80\x80")) {  // U+3000
      *end++ = ' ';
      i += 2;
    } else if (rest.size() >= 3 && rest.starts_with("\xEF\xBC") &&
               static_cast<unsigned char>(rest[2]) >= 0x90 &&
               static_cast<unsigned char>(rest[2]) <= 0x99) {  // U+FF10 to U+FF19
      *end++ = static_cast<char>('0' + (static_cast<unsigned char>(rest[2]) - 0x90));
      i += 2;
    } else {
      *end++ = utf8[i];
    }
  }
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

// Matches text from `at` against the pattern from `p`; on success the end of the match.
std::optional<std::size_t> match(std::string_view pattern, std::size_t p, std::string_view text,
                                 std::size_t at, std::vector<std::string>& values) {
  if (p == pattern.size()) return at;
  const std::string_view rest = pattern.substr(p);
  // Numbers and words take as much as they can, an answer as little.
  auto try_lengths = [&](bool greedy, auto allowed) {
    std::size_t run = 0;
    while (at + run < text.size() && allowed(text[at + run])) ++run;
    const std::size_t least = greedy ? 1 : 0;
    for (std::size_t i = 0; i + least <= run; ++i) {
      const std::size_t length = greedy ? run - i : i;
      values.emplace_back(text.substr(at, length));
      if (auto end = match(pattern, p + 3, text, at + length, values)) return end;
      values.pop_back();
    }
    return std::optional<std::size_t>();
  };
  if (rest.starts_with("{n}"))
    return try_lengths(true, [](char c) { return c >= '0' && c <= '9'; });
  if (rest.starts_with("{w}")) return try_lengths(true, [](char c) { return c != ' '; });
  if (rest.starts_with("{*}")) return try_lengths(false, [](char) { return true; });
  if (rest[0] == ' ') {
    std::size_t skip = 0;
    while (at + skip < text.size() && text[at + skip] == ' ') ++skip;
    return match(pattern, p + 1, text, at + skip, values);
  }
  if (at >= text.size() || text[at] != rest[0]) return std::nullopt;
  return match(pattern, p + 1, text, at + 1, values);
}

std::string filled(const char* english, const std::vector<std::string>& values) {
  std::string out;
  for (const char* c = english; *c != '\0'; ++c) {
    const bool bare = *c == '$' && c[1] == '#';
    const char digit = bare ? c[2] : c[1];
    if (*c == '$' && digit >= '1' && digit <= '9') {
      const auto index = static_cast<std::size_t>(digit - '1');
      if (index < values.size()) {
        std::string value = values[index];
        if (bare) value.erase(0, std::min(value.find_first_not_of('0'), value.size() - 1));
        out += value;
      }
      c += bare ? 2 : 1;
    } else {
      out += *c;
    }
  }
  return out;
}

std::vector<Found> find_in_normalized(std::string_view line) {
  std::vector<Found> found;
  for (std::size_t at = 0; at < line.size();) {
    bool matched = false;
    if (line[at] != ' ') {
      for (const Rule& rule : kRules) {
        // A rule that begins with a character other than this one cannot match here: passed over
        // without the call, which (built to WebAssembly) would go out through JavaScript.
        const char first = rule.text[0];
        if (first != '\0' && first != ' ' && first != '{' && first != line[at]) continue;
        std::vector<std::string> values;
        auto end = match(rule.text, 0, line, at, values);
        if (!end || *end == at) continue;
        found.push_back(Found{rule.kind, at, *end, filled(rule.english, values)});
        at = *end;
        matched = true;
        break;
      }
    }
    if (!matched) ++at;
  }
  return found;
}

}  // namespace

std::vector<Found> find_texts(std::string_view utf8_line) {
  return find_in_normalized(normalize(utf8_line));
}

std::string uncaptioned(std::string_view utf8_line) {
  const std::string line = normalize(utf8_line);
  const std::vector<Found> found = find_in_normalized(line);
  std::string out;
  std::size_t next = 0;
  for (std::size_t at = 0; at <= line.size(); ++at) {
    const bool inside = std::any_of(found.begin(), found.end(),
                                    [&](const Found& f) { return at >= f.begin && at < f.end; });
    if (at < line.size() && !inside && static_cast<unsigned char>(line[at]) >= 0x80) {
      if (!out.empty() && next != at) out += ' ';
      out += line[at];
      next = at + 1;
    }
  }
  return out;
}

std::vector<std::string> line_captions(std::string_view utf8_line) {
  std::vector<std::string> out;
  for (Found& f : find_texts(utf8_line)) {
    if (f.english.empty()) continue;
    // A caption of its own starts with a capital ("piece M01-0" is a label's part elsewhere).
    if (f.english[0] >= 'a' && f.english[0] <= 'z')
      f.english[0] = static_cast<char>(f.english[0] - 'a' + 'A');
    out.push_back(std::move(f.english));
  }
  return out;
}

std::string row_text(const TextPlane& text, int row) {
  std::string utf8 = sjis_to_utf8(text.row_bytes(row));
  utf8.erase(utf8.find_last_not_of(' ') + 1);
  return utf8;
}

std::vector<std::string> ScreenCaptions::lines() const {
  std::vector<std::string> out{waiting};
  out.insert(out.end(), messages.begin(), messages.end());
  if (!legend.empty()) out.push_back(legend);
  return out;
}

ScreenCaptions screen_captions(const TextPlane& text, bool waiting) {
  return ScreenCaptioner().captions(text, waiting);
}

ScreenCaptions ScreenCaptioner::captions(const TextPlane& text, bool waiting) {
  ScreenCaptions out;
  std::string labels;
  std::string key_wait;
  bool legend = false;
  for (int row = 1; row <= kTextRows; ++row) {
    Row& kept = rows_[static_cast<std::size_t>(row - 1)];
    if (!kept.known || kept.cells != text.row_cells(row)) {
      kept.found = find_texts(row_text(text, row));
      kept.cells = text.row_cells(row);
      kept.known = true;
    }
    for (const Found& f : kept.found) {
      switch (f.kind) {
        case Kind::prompt:
          if (waiting && row == text.cursor_row()) {
            out.waiting = f.english;
            out.at_prompt = true;
          }
          break;
        case Kind::key_wait: key_wait = f.english; break;
        case Kind::message:
          if (out.messages.empty() || out.messages.back() != f.english)
            out.messages.push_back(f.english);
          break;
        case Kind::label: labels += (labels.empty() ? "" : ", ") + f.english; break;
        case Kind::legend: legend = true; break;
        case Kind::menu:
        case Kind::part: break;
      }
    }
  }
  if (waiting && out.waiting.empty()) out.waiting = key_wait;
  if (!labels.empty()) {
    if (labels[0] >= 'a' && labels[0] <= 'z') labels[0] = static_cast<char>(labels[0] - 'a' + 'A');
    out.messages.push_back(labels);
  }
  if (legend) out.legend = kLegend;
  return out;
}

std::string ShownPiece::title() const {
  if (name.empty()) return {};
  return "Piece " + name + (mirrored ? ", mirrored" : "");
}

// The label stands at row 5 from column 2, the mark at row 6.
ShownPiece shown_piece(const TextPlane& text) {
  constexpr std::string_view kLabel = " M_LIB ";
  ShownPiece piece;
  const std::string label = row_text(text, 5);
  if (!label.starts_with(kLabel)) return piece;
  piece.name = label.substr(kLabel.size(), label.find(' ', kLabel.size()) - kLabel.size());
  piece.mirrored = row_text(text, 6) == " REVERSE";
  return piece;
}

}  // namespace krsx::captions
