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
#include <string>
#include <string_view>
#include <vector>

#include "formats/plan.h"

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

// header_file: the bytes of KRSXLIB.HED, nullptr when it is missing.
Built build(const plan::Series& series, const std::string* header_file, const LibraryFiles& libraries);

// The fault lines of reading a plan, for the same reports as the faults of a build.
std::vector<Fault> faults_of(const plan::Reading& reading);

}  // namespace krsx::series_build
