// Course plans: the pieces of a series as a small UTF-8 text, one course a line, that players can
// keep, share, edit and build again:
//
//   # a comment; blank lines and everything after # are ignored
//   course 1: M05-0 M12-3R M07-1 M07-2 M16-4R M01-5 M03-6 M09-7 M11-8 M14-9
//
// Eight course lines, courses 1 to 8 in any order, ten pieces each; blanks and tabs separate the
// tokens. A piece is M, the library number in two digits, -, the piece number in upper-case
// hexadecimal, and R when it is used mirrored: the label the course maker shows, plus the
// reverse flag. A mirrored piece may end in =137 or =140: the tile 138 has two mirror images,
// 137 and 140, which the course maker uses in turn through a whole course (the pieces that were
// shown and skipped count too), and the mark names the one that the next 138 of this piece
// becomes where that does not follow from the pieces before it in the plan.
//
// Reading checks the form only; which pieces exist and whether they connect is the series
// builder's (formats/series_build.h).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/piece_rule.h"
#include "formats/series.h"

namespace krsx::plan {

inline constexpr int kCourses = series::kCourses;
inline constexpr int kPositions = piece_rule::kPositions;

// Which image the next 138 of a mirrored piece becomes.
enum class Chain { carried, next_137, next_140 };

struct Piece {
  int library = 0;  // 0 to 99 as written; the libraries are 1 to 80
  int piece = 0;    // 0 to 15 as written; the pieces are 0 to 9
  bool reversed = false;
  Chain chain = Chain::carried;
  bool operator==(const Piece&) const = default;
};

using Course = std::array<Piece, kPositions>;  // positions 1 to 10 at 0 to 9
using Series = std::array<Course, kCourses>;   // courses 1 to 8 at 0 to 7

// What is wrong with a plan and where: a line of the text, a course (a missing one), or a
// course position.
struct Fault {
  int line = 0;
  int course = 0;
  int position = 0;
  std::string message;

  // "line 3", "course 3, position 5" or "course 3".
  std::string place() const;
};

// A text of many faulty lines lists this many of them, and counts the rest.
inline constexpr std::size_t kMostFaultsListed = 100;

struct Reading {
  Series series{};
  std::vector<int> lines;  // the line of each course, courses 1 to 8
  std::vector<Fault> faults;
  int more_faults = 0;  // the faults of lines after the first kMostFaultsListed
  bool sound() const { return faults.empty(); }
};

// The faults of the text are listed line by line (at most kMostFaultsListed of them), then the
// courses that no line gives. Lines end in LF, CR LF or CR.
Reading read(std::string_view text);

// "M05-3", "M12-4R", "M07-2R=140".
std::string label(const Piece& piece);
// Why a token is not a piece, as read() says it: "\"M1-4\" is not a piece: a piece reads ...".
std::string not_a_piece(std::string_view token);
// A piece token as read(), or nothing.
std::optional<Piece> parse_piece(std::string_view token);

// "course 3: M05-0 ... M14-9"
std::string course_line(int course, const Course& pieces);
// The eight course lines in course order, after the comment lines given (each without its "# ").
std::string write(const Series& series, const std::vector<std::string>& comments = {});

}  // namespace krsx::plan
