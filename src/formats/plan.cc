/*
 * Turns the text of a course plan into a series of pieces and a series back into text. read cuts
 * the text into lines, strips comments and hands what is left to LineReader, which files pieces,
 * line numbers and faults in one shared Reading. Faults do not stop the reading, so a single pass
 * reports on the whole text. label and parse_piece are the two directions of the piece form, and
 * write builds its lines from label.
 */
#include "formats/plan.h"

#include <cstdio>

#include "formats/printable.h"

namespace krsx::plan {

namespace {

constexpr std::string_view kCourseWord = "course";
constexpr std::string_view kBlanks = " \t\r";  // a CR as left by editors that end lines in CR LF
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kPieceForm =
    "a piece reads M, the library number in two digits, -, the piece number and R when it is "
    "mirrored, as M05-3 or M12-4R";

bool is_blank(char c) { return kBlanks.find(c) != std::string_view::npos; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The tokens are views into text, so they are valid only as long as its characters are.
std::vector<std::string_view> tokens_of(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_blank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !is_blank(text[end])) ++end;
    if (end > at) tokens.push_back(text.substr(at, end - at));
    at = end;
  }
  return tokens;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Lower-case letters end up here too, so "M05-a" is not a piece.
  return -1;
}

// Bytes of the text shown in a message, at most 40 of them.
std::string shown(std::string_view text) {
  return printable(text.substr(0, 40)) + (text.size() > 40 ? "..." : "");
}

// The course number of "course N" (N of one or more digits), or nothing.
std::optional<int> course_number(std::string_view head) {
  if (!head.starts_with(kCourseWord)) return std::nullopt;
  std::string_view rest = head.substr(kCourseWord.size());
  if (rest.empty() || !is_blank(rest.front())) return std::nullopt;
  rest = trim(rest);
  // Six digits at most keep the number within an int; leading zeros count towards them, so
  // "000003" reads as 3.
  if (rest.empty() || rest.size() > 6) return std::nullopt;
  int number = 0;
  for (char c : rest) {
    if (!is_digit(c)) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Carries the line number and the Reading under construction from line to line. read() advances
// line before each call, and faults are recorded under that number.
struct LineReader {
  Reading& reading;
  int line = 0;

  void fault(std::string message) {
    if (reading.faults.size() >= kMostFaultsListed) {
      ++reading.more_faults;
      return;
    }
    reading.faults.push_back(Fault{line, 0, 0, std::move(message)});
  }

  void course_line(std::string_view text) {
    const std::size_t colon = text.find(':');
    std::optional<int> course =
        colon == std::string_view::npos ? std::nullopt : course_number(trim(text.substr(0, colon)));
    if (!course) {
      fault("\"" + shown(text) + "\" is not a course line: a line reads course N: and ten pieces");
      return;
    }
    if (*course < 1 || *course > kCourses) {
      fault("course " + std::to_string(*course) + ": the courses are numbered 1 to 8");
      return;
    }
    const std::vector<std::string_view> tokens = tokens_of(text.substr(colon + 1));
    // Faults do not end the check at once: each bad token is reported, then a wrong count, then a
    // repeated course, so one line can give several messages.
    bool sound = true;
    for (std::string_view token : tokens) {
      if (!parse_piece(token)) {
        fault(not_a_piece(token));
        sound = false;
      }
    }
    if (tokens.size() != kPositions) {
      fault("course " + std::to_string(*course) + " has " + std::to_string(tokens.size()) +
            (tokens.size() == 1 ? " piece" : " pieces") + "; a course has ten");
      sound = false;
    }
    // Zero means that no line has given this course yet; line numbers start at 1.
    int& seen = reading.lines[static_cast<std::size_t>(*course - 1)];
    if (seen != 0) {
      fault("course " + std::to_string(*course) + " is given again (first on line " +
            std::to_string(seen) + ")");
      return;
    }
    // The line is noted even when its pieces are faulty, otherwise read() would also report the
    // course as missing.
    seen = line;
    // A faulty line leaves the course's pieces at their defaults, so the series is complete only
    // when the Reading is sound.
    if (!sound) return;
    Course& pieces = reading.series[static_cast<std::size_t>(*course - 1)];
    for (std::size_t position = 0; position < kPositions; ++position) {
      // The dereference holds because sound means that there are exactly ten tokens and each has
      // already parsed.
      pieces[position] = *parse_piece(tokens[position]);
    }
  }
};

}  // namespace

std::string Fault::place() const {
  if (line > 0) return "line " + std::to_string(line);
  if (position > 0)
    return "course " + std::to_string(course) + ", position " + std::to_string(position);
  return "course " + std::to_string(course);
}

std::string not_a_piece(std::string_view token) {
  return "\"" + shown(token) + "\" is not a piece: " + std::string(kPieceForm);
}

std::optional<Piece> parse_piece(std::string_view token) {
  // M, two digits, -, one hexadecimal digit: 5 characters; then R and a chain mark.
  if (token.size() < 5 || token[0] != 'M' || !is_digit(token[1]) || !is_digit(token[2]) ||
      token[3] != '-' || hex_value(token[4]) < 0)
    return std::nullopt;
  Piece piece;
  // Only the form is tested, so "M99-F" gives library 99 and piece 15 although no such piece
  // exists.
  piece.library = (token[1] - '0') * 10 + (token[2] - '0');
  piece.piece = hex_value(token[4]);
  std::string_view rest = token.substr(5);
  if (rest.empty()) return piece;
  // A chain mark is accepted only after R: "M07-2R=140" parses, "M07-2=140" does not.
  if (rest.front() != 'R') return std::nullopt;
  piece.reversed = true;
  rest.remove_prefix(1);
  if (rest == "=137") {
    piece.chain = Chain::next_137;
  } else if (rest == "=140") {
    piece.chain = Chain::next_140;
  } else if (!rest.empty()) {
    return std::nullopt;
  }
  return piece;
}

std::string label(const Piece& piece) {
  char text[16];
  // The remainder and the mask keep the text to the width that parse_piece expects; a library
  // number of 105 would print as M05.
  std::snprintf(text, sizeof text, "M%02d-%X", piece.library % 100, piece.piece & 15);
  std::string label = text;
  if (piece.reversed) label += "R";
  // Set chain only on a reversed piece, since parse_piece refuses a mark without R.
  if (piece.chain == Chain::next_137) label += "=137";
  if (piece.chain == Chain::next_140) label += "=140";
  return label;
}

Reading read(std::string_view text) {
  Reading reading;
  // The eight entries must exist before the first course line, which indexes them by course
  // number.
  reading.lines.assign(kCourses, 0);
  // Left in place, the mark would stand before the first word, and a course on the first line
  // would not be recognised.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  LineReader reader{reading};
  while (!text.empty() || reader.line == 0) {
    ++reader.line;
    // A line ends in LF, CR LF or a CR alone (as old editors on some machines save them).
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    // CR LF is skipped as one line end; counted as two, it would double the line numbers in the
    // faults.
    if (end != std::string_view::npos && text[end] == '\r' && next < text.size() &&
        text[next] == '\n')
      ++next;
    text = text.substr(next);
    // The comment is cut off before trimming, so a line with only blanks and a comment becomes
    // empty and is passed over.
    line = trim(line.substr(0, line.find('#')));
    if (!line.empty()) reader.course_line(line);
  }
  for (int course = 1; course <= kCourses; ++course) {
    if (reading.lines[static_cast<std::size_t>(course - 1)] == 0) {
      reading.faults.push_back(
          Fault{0, course, 0, "no line gives this course; a plan has courses 1 to 8"});
    }
  }
  return reading;
}

std::string course_line(int course, const Course& pieces) {
  std::string line = "course " + std::to_string(course) + ":";
  for (const Piece& piece : pieces) line += " " + label(piece);
  return line;
}

// Each comment has to be a single line, because text after a line break in it would be read back
// as plan text. An empty comment becomes a bare "#".
std::string write(const Series& series, const std::vector<std::string>& comments) {
  std::string text;
  for (const std::string& comment : comments)
    text += comment.empty() ? "#\n" : "# " + comment + "\n";
  for (int course = 1; course <= kCourses; ++course) {
    text += course_line(course, series[static_cast<std::size_t>(course - 1)]) + "\n";
  }
  return text;
}

}  // namespace krsx::plan
