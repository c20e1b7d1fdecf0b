// Building a series data file from a course plan, the header file and the library files, as the
// course maker writes KRSX.MAK for the same pieces: the header file with its byte 8 set to "o",
// then for each course its map section (the section header of position 1's map library, named
// for the course, and the encoded map rows of positions 1 to 10, mirrored where a piece is
// reversed) and its direction section in the same manner, each with its data length field.
// The 137/138/140 chain starts anew with every course and runs on through its mirrored pieces,
// set where a piece carries a chain mark.
//
// Before anything is built every piece is checked as the piece search checks a candidate: its
// library number (1 to 80) and its piece number at its position (0 at position 1, 1 to 8 at 2
// to 9, 9 at 10), its library file present and complete, its entry code meeting the exit code
// of the piece before (both read in reverse lane order for a mirrored piece; the first course's
// start piece meets "000", a later one the last piece of the course before), its exit code not
// "111". Any fault and nothing is built.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/piece_rule.h"
#include "formats/plan.h"
#include "formats/tiles.h"

namespace krsx::series_build {

// A fault of the plan (file empty) or of one of the files it needs (file = its name, such as
// "KRSXLIB.M12"); place may be empty.
struct Fault {
  std::string file;
  std::string place;
  std::string message;
};

// The bytes of a library file by library number, or nullptr when it is missing. A file of
// length 0 counts as missing, as it does for the course maker.
using LibraryFiles = std::function<const std::string*(int library_number)>;

struct Built {
  std::string bytes;  // the series file; empty when there are faults
  std::vector<Fault> faults;
  bool sound() const { return faults.empty(); }
};

// Checks the pieces of a plan one position after the other, as build() checks them before it
// builds: each piece against the rule of its position and against the piece checked before it.
// The course editor uses the same checker for the plan being edited.
class Checker {
 public:
  // With name_library_faults_once, a missing or short library file is a fault at its first use
  // only (as build() reports it); otherwise at every piece that needs it.
  Checker(const LibraryFiles& libraries, bool name_library_faults_once);

  // The faults of the piece at a course position, checked against the piece checked before it
  // (the first one against "000").
  std::vector<Fault> check(const plan::Piece& piece, int course, int position);
  // A position without a piece: the next piece has nothing to be checked against.
  void gap();

  // The exit code, as used, of the piece checked last, when something may follow it.
  const std::optional<std::string>& previous_exit() const { return previous_; }
  // "M01-0", or "the start of the series" before the first piece.
  const std::string& previous_label() const { return previous_label_; }

 private:
  std::optional<piece_rule::Codes> piece_codes(const plan::Piece& piece, int position,
                                               const std::string& place,
                                               std::vector<Fault>& faults);
  const std::string* library_file(int number, const std::string& place, const plan::Piece& piece,
                                  std::vector<Fault>& faults);

  const LibraryFiles& libraries_;
  bool name_library_faults_once_;
  std::map<int, const std::string*> checked_;
  std::optional<std::string> previous_ = std::string(piece_rule::kSeriesStart);
  std::string previous_label_ = "the start of the series";
};

// The rows of a piece of a complete library file as a course uses them: the map rows
// (section_offset 0) or the direction rows (library::kDirectionOffset), mirrored when the piece
// is, the 137/138/140 chain run on through toggle and set first where the piece carries a mark.
std::vector<std::string> rows_as_used(std::string_view library_file, const plan::Piece& piece,
                                      int section_offset, tiles::MirrorToggle& toggle);

// "course 3, position 5"
std::string position_place(int course, int position);
// "FILE: place: message" as the faults are reported, without "FILE: " when the fault names no
// file and without "place: " when it has none.
std::string fault_line(const Fault& fault);

// header_file: the bytes of KRSXLIB.HED, nullptr when it is missing.
Built build(const plan::Series& series, const std::string* header_file,
            const LibraryFiles& libraries);

// The fault lines of reading a plan, for the same reports as the faults of a build.
std::vector<Fault> faults_of(const plan::Reading& reading);

}  // namespace krsx::series_build
