// The library file set of a folder as the course maker sees it: the header file KRSXLIB.HED and
// the library files KRSXLIB.M01 to KRSXLIB.M80. A file of length 0 counts as missing, as it does
// for the course maker; a file shorter than 28144 bytes is short and left out of the piece check,
// since the course maker would read past its end. Of each other file the codes of the map
// library's piece header lines are read, as the piece search reads them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tool/findings.h"
#include "tool/piece_graph.h"

namespace krsx::tool {

struct LibraryFileState {
  int number = 0;
  std::string name;  // KRSXLIB.Mnn
  enum class Status { missing, short_file, present } status = Status::missing;
  std::size_t size = 0;
  LibraryCodes codes;  // when present
  Findings findings;
};

struct LibrarySetState {
  std::string directory;
  std::size_t header_size = 0;  // 0 when KRSXLIB.HED is missing or empty
  Findings header_findings;
  std::vector<LibraryFileState> files;  // numbers 1 to the highest considered
};

// The state of one library file from its bytes (nullptr when it is missing).
LibraryFileState library_file_state(int number, const std::string* bytes);

// Reads the set; count 0 looks at every number 1 to 80 and keeps those up to the highest present,
// otherwise the numbers 1 to count.
LibrarySetState read_library_set(const std::string& directory, int count);

const char* status_name(LibraryFileState::Status status);  // "missing", "short", "present"

}  // namespace krsx::tool
