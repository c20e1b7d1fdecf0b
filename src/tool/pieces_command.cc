// krsxtool pieces: the library file set of a folder as the course maker sees it, and whether the
// piece search can complete a course from every start piece.
#include <algorithm>
#include <cstdio>
#include <map>

#include "formats/library.h"
#include "tool/command_line.h"
#include "tool/input_files.h"
#include "tool/commands.h"
#include "tool/json_writer.h"
#include "tool/library_set.h"
#include "tool/piece_graph.h"

namespace krsx::tool {

namespace {

// clang-format off
constexpr const char* kUsage =
    "usage: krsxtool pieces [--json] [--count N] [DIR]\n"
    "Reads the library file set in DIR (default: the current folder) as the course maker does:\n"
    "KRSXLIB.HED and KRSXLIB.M01 upward. Shows per library and piece the entry and exit codes and\n"
    "how many candidates (library, piece, orientation) can follow the piece at the next course\n"
    "position, used as stored and reversed (middle pieces, and last pieces when the piece stands\n"
    "at position 9); names the pieces nothing can follow and the pieces after which, at the\n"
    "positions where the search can reach them, no course can be completed; and tells for every\n"
    "start piece whether all ten positions of a course can be filled from it, naming the position\n"
    "where the course maker would search forever when they cannot.\n"
    "  --count N  the library count the course maker is told (1 to 80); default: the highest\n"
    "             number present. Missing numbers up to it are listed; the course maker passes\n"
    "             over them.\n"
    "  --json     one JSON object on standard output (see docs/krsxtool.md); problems also go\n"
    "             to standard error, one a line.\n"
    "Exit status: 0 when the set is sound, 1 when problems were found, 2 for usage errors.\n";
// clang-format on

std::string label(int library_number, int piece) {
  // The longest label the 1 to 80 library range gives, such as M80-9, has five characters, so 16
  // bytes are ample; snprintf would cut a longer one rather than write past the buffer.
  char text[16];
  std::snprintf(text, sizeof text, "M%02d-%d", library_number, piece);
  return text;
}

std::string orientation(bool reversed) { return reversed ? "reversed" : "as stored"; }

// Only lengthens: text already at or over the width comes back whole, so a long cell pushes its
// row to the right rather than lose characters. "12 + 3 last" has 11 characters and gets 8 spaces
// in a column of 19.
std::string pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// A finding holds a place and a message but not the file it belongs to, so the file name is kept
// beside it. Notes use the same type; which list an entry is in decides whether it counts against
// the set.
struct Problem {
  std::string file;
  Finding finding;
};

struct PiecesReport {
  LibrarySetState set;
  PieceGraph graph;
  // Keyed by library number and piece. The pointers lead into graph.pieces, so that list must not
  // change once analyse has filled the map, and a copy of the report would still point into the
  // original.
  std::map<std::pair<int, int>, const PieceFollowers*> followers;
  std::vector<Problem> problems;
  std::vector<Problem> notes;
  std::vector<int> missing, short_files;

  // Notes, missing numbers and short files do not count here by themselves; something that must
  // change the verdict and the exit status has to be put in problems.
  bool sound() const { return problems.empty(); }
};

// Side 0 is the piece as stored and side 1 reversed, as in all the two-element arrays of the graph
// used here. The order of the tests matters: a last piece has no follower to count, and a never
// used piece shows words in place of its counts. With 12 middle and 3 last followers a middle
// piece gives "12 + 3 last", while a start piece gives just "12", because only a middle piece can
// stand at position 2.
std::string followers_text(const PieceFollowers& piece, int side) {
  if (piece.piece == 9) return "-";
  if (piece.never_used) return "never used";
  const Followers& f = piece.followers[static_cast<std::size_t>(side)];
  if (piece.piece == 0) return std::to_string(f.middle);
  return std::to_string(f.middle) + " + " + std::to_string(f.last) + " last";
}

// Position 1 is the start piece's own place, so being stuck there means the piece itself fails,
// not a follower. There is no wording for 0, which print_json takes as not stuck; analyse calls
// this only for starts from which no course completes.
std::string stuck_text(const StartPiece& start, int side) {
  int position = start.stuck_at[static_cast<std::size_t>(side)];
  std::string how = orientation(side == 1);
  if (position == 1) return how + ": the start piece itself cannot be used";
  return how + ": at course position " + std::to_string(position) + " no candidate connects";
}

std::string positions_text(const std::vector<int>& positions) {
  std::string text;
  for (int position : positions) text += (text.empty() ? "" : ", ") + std::to_string(position);
  return text;
}

// Fills the report that both printers read. Problems are added in a fixed order, which both
// outputs keep: header file, library files, an unusable folder, pieces nothing can follow, traps,
// then dead start pieces.
PiecesReport analyse(const std::string& directory, int count) {
  PiecesReport report;
  report.set = read_library_set(directory, count);
  for (const Finding& finding : report.set.header_findings.problems) {
    report.problems.push_back({std::string(library::kHeaderFileName), finding});
  }
  std::vector<LibraryCodes> present;
  for (const LibraryFileState& file : report.set.files) {
    for (const Finding& finding : file.findings.problems)
      report.problems.push_back({file.name, finding});
    // Only present files hand their codes to the piece graph, so a missing or short file offers
    // neither pieces nor candidates.
    if (file.status == LibraryFileState::Status::present) present.push_back(file.codes);
    // A missing file that already has a problem of its own stays out of this list, or it would
    // also get the note below that the course maker just passes over it.
    if (file.status == LibraryFileState::Status::missing && file.findings.sound())
      report.missing.push_back(file.number);
    if (file.status == LibraryFileState::Status::short_file)
      report.short_files.push_back(file.number);
  }
  // Files that are merely missing lead only to notes, so without this problem a folder with no
  // usable library could pass as sound. It is filed under the first library's name because no real
  // file is at fault.
  if (present.empty()) {
    report.problems.push_back(
        {library::file_name(1), {offset_place(0), "no usable library file in the folder"}});
  }
  for (const Finding& note : report.set.header_findings.notes)
    report.notes.push_back({std::string(library::kHeaderFileName), note});
  for (const LibraryFileState& file : report.set.files) {
    for (const Finding& note : file.findings.notes) report.notes.push_back({file.name, note});
  }
  for (int number : report.missing) {
    report.notes.push_back({library::file_name(number),
                            {offset_place(0), "missing: the course maker passes over it"}});
  }
  // Takes the last entry as the highest number, which holds only while read_library_set lists the
  // files in ascending order.
  int highest = report.set.files.empty() ? 0 : report.set.files.back().number;
  // A set ending at number 5 gets this note and one ending at 8 does not. It stays a note, so a
  // small set can still be sound; with no usable file the problem above has already said enough.
  if (!present.empty() && highest < 8) {
    report.notes.push_back({library::file_name(highest),
                            {offset_place(0),
                             "the course maker asks for at least 8 library files; told 8, it "
                             "passes over the missing ones"}});
  }
  // The graph is put in its final place in the report before the pointers to its pieces are taken;
  // pointers into a local graph would dangle after the return.
  report.graph = analyse_pieces(present);
  for (const PieceFollowers& piece : report.graph.pieces)
    report.followers[{piece.library, piece.piece}] = &piece;
  for (const Candidate& candidate : report.graph.nothing_follows) {
    report.problems.push_back(
        {library::file_name(candidate.library),
         {"piece " + std::to_string(candidate.piece),
          "nothing can follow " + label(candidate.library, candidate.piece) + " used " +
              orientation(candidate.reversed) + ": the course maker gets stuck after it"}});
  }
  for (const Trap& trap : report.graph.traps) {
    const auto& nothing = report.graph.nothing_follows;
    // A piece nothing can follow is already reported above, so its trap is not reported a second
    // time. It stays in graph.traps, and therefore in the printed count and the JSON list.
    if (std::find(nothing.begin(), nothing.end(), trap.candidate) != nothing.end()) continue;
    report.problems.push_back(
        {library::file_name(trap.candidate.library),
         {"piece " + std::to_string(trap.candidate.piece),
          label(trap.candidate.library, trap.candidate.piece) + " used " +
              orientation(trap.candidate.reversed) + " at course position" +
              (trap.positions.size() == 1 ? " " : "s ") + positions_text(trap.positions) +
              ": no course can be completed after it"}});
  }
  for (const StartPiece& start : report.graph.starts) {
    if (start.any_completes()) continue;
    // The message gives both orientations. With library 4 and stuck_at {3, 1} it ends in "M04-0
    // (as stored: at course position 3 no candidate connects; reversed: the start piece itself
    // cannot be used)".
    report.problems.push_back(
        {library::file_name(start.library),
         {"piece 0", "dead end: no course can be completed from the start piece " +
                         label(start.library, 0) + " (" + stuck_text(start, 0) + "; " +
                         stuck_text(start, 1) + ")"}});
  }
  return report;
}

std::string numbers_text(const std::vector<int>& numbers) {
  std::string text;
  for (int number : numbers)
    text += (text.empty() ? "" : ", ") + library::file_name(number).substr(8);
  return text;
}

void print_text(const PiecesReport& report, std::ostream& out) {
  const LibrarySetState& set = report.set;
  out << "library file set in " << set.directory << "\n";
  if (set.header_size > 0) out << library::kHeaderFileName << ": " << set.header_size << " bytes\n";
  if (!set.files.empty()) {
    out << "library files " << library::file_name(1) << " to " << set.files.back().name;
    if (!report.missing.empty()) out << "; missing: " << numbers_text(report.missing);
    if (!report.short_files.empty()) out << "; short: " << numbers_text(report.short_files);
    out << "\n";
  }
  for (const LibraryFileState& file : set.files) {
    // Besides having no codes to show, a file that is not present was never given to the graph, so
    // the lookup below would throw for it.
    if (file.status != LibraryFileState::Status::present) continue;
    out << file.name << "\n  piece  entry  exit  followers as stored  followers reversed\n";
    for (int piece = 0; piece < library::kPieces; ++piece) {
      const PieceCodes& codes = file.codes.pieces[static_cast<std::size_t>(piece)];
      // Relies on the graph holding an entry for each piece of each present library; at() throws
      // std::out_of_range if one is absent.
      const PieceFollowers& followers = *report.followers.at({file.number, piece});
      // The widths follow the heading line above: 19 is the length of "followers as stored". The
      // last column is not padded, which keeps trailing spaces out of the output.
      out << "  " << pad(label(file.number, piece), 6) << " " << pad(printable(codes.entry), 5)
          << "  " << pad(printable(codes.exit), 4) << "  " << pad(followers_text(followers, 0), 19)
          << "  " << followers_text(followers, 1) << "\n";
    }
  }
  std::string nothing;
  for (const Candidate& candidate : report.graph.nothing_follows) {
    nothing += (nothing.empty() ? "" : ", ") + label(candidate.library, candidate.piece) + " " +
               orientation(candidate.reversed);
  }
  out << "pieces nothing can follow: " << (nothing.empty() ? "none" : nothing) << "\n";
  // Counts the whole trap list, including entries analyse skipped because nothing can follow the
  // piece, so it can exceed the number of trap problems printed below.
  out << "pieces after which a course cannot be completed: " << report.graph.traps.size() << "\n";
  int completing = 0;
  for (const StartPiece& start : report.graph.starts) completing += start.any_completes() ? 1 : 0;
  out << "start pieces that lead to a complete course: " << completing << " of "
      << report.graph.starts.size() << "\n";
  for (const Problem& problem : report.problems)
    out << format_finding(problem.file, problem.finding) << "\n";
  for (const Problem& note : report.notes) {
    // The prefix is added only to the printed copy; the JSON output gives the same note without
    // it, since there the array tells notes from problems.
    out << format_finding(note.file, {note.finding.place, "note: " + note.finding.what}) << "\n";
  }
  std::size_t count = report.problems.size();
  out << (report.sound() ? "sound\n"
                         : std::to_string(count) + (count == 1 ? " problem\n" : " problems\n"));
}

// Gives both counts for a start piece too, where the text table leaves out the last pieces.
void json_followers(JsonWriter& json, const PieceFollowers& piece, int side) {
  const Followers& f = piece.followers[static_cast<std::size_t>(side)];
  json.begin_object().key("middle").value(f.middle).key("last").value(f.last).end_object();
}

void json_problems(JsonWriter& json, const std::string& key, const std::vector<Problem>& problems) {
  json.key(key).begin_array();
  for (const Problem& problem : problems) {
    json.begin_object().key("file").value(problem.file).key("place").value(problem.finding.place);
    // The offset key is left out, not set to null, when the finding's place yields no offset.
    if (std::optional<std::size_t> offset = offset_of(problem.finding))
      json.key("offset").value(*offset);
    json.key("message").value(problem.finding.what).end_object();
  }
  json.end_array();
}

void json_numbers(JsonWriter& json, const std::string& key, const std::vector<int>& numbers) {
  json.key(key).begin_array();
  for (int number : numbers) json.value(number);
  json.end_array();
}

// The object is built whole in memory and written once at the end, and each begin needs its
// matching end in the right order for the text to be valid JSON.
void print_json(const PiecesReport& report, std::ostream& out) {
  JsonWriter json;
  json.begin_object().key("directory").value(report.set.directory);
  json.key("header_file").begin_object().key("name").value(library::kHeaderFileName);
  json.key("size").value(report.set.header_size).end_object();
  json.key("libraries").begin_array();
  for (const LibraryFileState& file : report.set.files) {
    json.begin_object().key("number").value(file.number).key("file").value(file.name);
    json.key("status").value(status_name(file.status)).key("size").value(file.size);
    // The array is written for each file and stays empty when the file is not present, so a reader
    // can rely on the key.
    json.key("pieces").begin_array();
    if (file.status == LibraryFileState::Status::present) {
      for (int piece = 0; piece < library::kPieces; ++piece) {
        const PieceCodes& codes = file.codes.pieces[static_cast<std::size_t>(piece)];
        const PieceFollowers& followers = *report.followers.at({file.number, piece});
        json.begin_object()
            .key("piece")
            .value(piece)
            .key("entry")
            .value(codes.entry)
            .key("exit")
            .value(codes.exit);
        // Unlike the table, this gives the follower counts even for a never used piece, so a
        // reader has to look at the flag before trusting them.
        json.key("never_used").value(followers.never_used).key("followers");
        if (piece == library::kLastPiece) {
          json.null();
        } else {
          json.begin_object().key("stored");
          json_followers(json, followers, 0);
          json.key("reversed");
          json_followers(json, followers, 1);
          json.end_object();
        }
        json.end_object();
      }
    }
    json.end_array().end_object();
  }
  json.end_array();
  json_numbers(json, "missing", report.missing);
  json_numbers(json, "short", report.short_files);
  json.key("nothing_follows").begin_array();
  for (const Candidate& candidate : report.graph.nothing_follows) {
    json.begin_object().key("library").value(candidate.library).key("piece").value(candidate.piece);
    json.key("reversed").value(candidate.reversed).end_object();
  }
  json.end_array();
  json.key("traps").begin_array();
  for (const Trap& trap : report.graph.traps) {
    json.begin_object()
        .key("library")
        .value(trap.candidate.library)
        .key("piece")
        .value(trap.candidate.piece);
    json.key("reversed").value(trap.candidate.reversed);
    json_numbers(json, "positions", trap.positions);
    json.end_object();
  }
  json.end_array();
  json.key("start_pieces").begin_array();
  // Gathered during the loop and written after it, because the list is a separate key that cannot
  // be opened inside the start_pieces array.
  std::vector<int> dead_ends;
  for (const StartPiece& start : report.graph.starts) {
    if (!start.any_completes()) dead_ends.push_back(start.library);
    json.begin_object()
        .key("library")
        .value(start.library)
        .key("completes")
        .value(start.any_completes());
    for (int side = 0; side < 2; ++side) {
      json.key(side == 0 ? "stored" : "reversed").begin_object();
      json.key("completes").value(start.completes[static_cast<std::size_t>(side)]).key("stuck_at");
      int stuck = start.stuck_at[static_cast<std::size_t>(side)];
      // Position 0 does not exist in a course and means the search is not stuck on this side,
      // which is written as null.
      if (stuck == 0) {
        json.null();
      } else {
        json.value(stuck);
      }
      json.end_object();
    }
    json.end_object();
  }
  json.end_array();
  json_numbers(json, "dead_end_starts", dead_ends);
  json_problems(json, "problems", report.problems);
  json_problems(json, "notes", report.notes);
  json.key("sound").value(report.sound()).end_object();
  out << json.text();
}

}  // namespace

int pieces_command(const Arguments& args, std::ostream& out, std::ostream& err) {
  CommandLine line("pieces", kUsage, out, err);
  // Starts at 0, a value --count cannot give, so that analyse can tell that no count was asked
  // for.
  int count = 0;
  std::string directory = ".";
  // The checks run from left to right and stop at the first failure: the option and operand values
  // can be taken only after parse has succeeded.
  if (!line.parse(args, {"--json"}, {"--count"}) || !line.count("--count", 1, 80, count) ||
      !line.single_operand("DIR", directory))
    return line.status();
  const bool json_output = line.flag("--json");
  if (const FolderNames folder(directory); folder.trouble()) {
    (json_output ? err : out) << directory << ": " << *folder.trouble() << "\n";
    return kProblems;
  }
  PiecesReport report = analyse(directory, count);
  if (json_output) {
    print_json(report, out);
    // The problems are in the JSON object as well; these lines let someone who redirects standard
    // output still see them.
    for (const Problem& problem : report.problems)
      err << format_finding(problem.file, problem.finding) << "\n";
  } else {
    print_text(report, out);
  }
  return report.sound() ? kSound : kProblems;
}

}  // namespace krsx::tool
