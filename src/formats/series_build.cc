/*
 * Turns a plan of courses into the bytes of a series, or into the list of faults that prevents it.
 * build runs one Checker over the pieces in order; the Checker carries a usable piece's exit code
 * to the next piece and remembers the library files it found complete. With any fault the result
 * holds no bytes. Otherwise the header file is copied and each course adds a map section, then a
 * direction section, with rows cut from the libraries, mirrored where a piece is reversed, and
 * run-length encoded.
 */
#include "formats/series_build.h"

#include <map>
#include <optional>

#include "formats/library.h"
#include "formats/printable.h"
#include "formats/rle.h"
#include "formats/series.h"
#include "formats/tiles.h"
#include "base/index.h"

namespace krsx::series_build {

namespace {

// The fault text in piece_codes spells this limit out, so the two change together.
constexpr int kLastLibrary = 80;

}  // namespace

std::string position_place(int course, int position) {
  return "course " + std::to_string(course) + ", position " + std::to_string(position);
}

// Empty parts drop out with their colons: no file, place "course 2, position 3" and message "m"
// give "course 2, position 3: m".
std::string fault_line(const Fault& fault) {
  return (fault.file.empty() ? "" : fault.file + ": ") +
         (fault.place.empty() ? "" : fault.place + ": ") + fault.message;
}

Checker::Checker(const LibraryFiles& libraries, bool name_library_faults_once)
    : libraries_(libraries), name_library_faults_once_(name_library_faults_once) {}

// Pieces must come in plan order, since each is compared with the exit code the call before it
// left in previous_. One piece can yield two faults here, a failed connection and a refused exit
// code.
std::vector<Fault> Checker::check(const plan::Piece& piece, int course, int position) {
  std::vector<Fault> faults;
  const std::string place = position_place(course, position);
  std::optional<piece_rule::Codes> codes = piece_codes(piece, position, place, faults);
  if (codes && previous_ && !library::codes_connect(*previous_, codes->entry)) {
    faults.push_back({{},
                      place,
                      plan::label(piece) + " does not connect to " + previous_label_ + " (exit " +
                          printable(*previous_) + ", entry " + printable(codes->entry) + ")"});
  }
  if (codes && !piece_rule::usable_exit(codes->exit)) {
    faults.push_back(
        {{},
         place,
         plan::label(piece) + " has the exit code 111, which the course maker never uses"});
  }
  // Nothing can follow a piece that is refused or unread: no further fault from it.
  const bool usable = codes && piece_rule::usable_exit(codes->exit);
  // A piece that merely fails to connect still leaves its exit code, so the next piece is judged
  // against it and one bad joint is not reported twice.
  previous_ = usable ? std::optional<std::string>(codes->exit) : std::nullopt;
  previous_label_ = plan::label(piece);
  return faults;
}

// After a gap the next piece is not compared with any exit code.
void Checker::gap() {
  previous_.reset();
  previous_label_.clear();
}

// The checks run from the plan's own numbers to the file, and the first failure ends them: a piece
// adds at most one fault here, and no library is asked for when its number or position is wrong.
std::optional<piece_rule::Codes> Checker::piece_codes(const plan::Piece& piece, int position,
                                                      const std::string& place,
                                                      std::vector<Fault>& faults) {
  if (piece.library < 1 || piece.library > kLastLibrary) {
    faults.push_back({{}, place, plan::label(piece) + ": the library numbers run from 01 to 80"});
    return std::nullopt;
  }
  if (!piece_rule::fits_position(piece.piece, position)) {
    faults.push_back({{}, place, plan::label(piece) + ": " + piece_rule::position_rule(position)});
    return std::nullopt;
  }
  const std::string* file = library_file(piece.library, place, piece, faults);
  if (file == nullptr) return std::nullopt;
  return piece_rule::used_codes(*file, piece.piece, piece.reversed);
}

// The complete library file, or nullptr after its fault.
const std::string* Checker::library_file(int number, const std::string& place,
                                         const plan::Piece& piece, std::vector<Fault>& faults) {
  // A null entry marks a library already tried and found missing or short. When faults are named
  // once, later pieces get that null without a new fault; otherwise the library is asked for again
  // and each use reports its own fault.
  auto [known, first_use] = checked_.try_emplace(number, nullptr);
  if (!first_use && (known->second != nullptr || name_library_faults_once_)) return known->second;
  const std::string* file = libraries_(number);
  const std::string name = library::file_name(number);
  const std::string use = place + " takes " + plan::label(piece) + " from it";
  if (file == nullptr || file->empty()) {
    faults.push_back({name, {}, "missing; " + use});
  } else if (file->size() < static_cast<std::size_t>(library::kFileBytes)) {
    faults.push_back({name,
                      {},
                      std::to_string(file->size()) +
                          " bytes, short of the 28144 bytes of a library file; " + use});
  } else {
    // The pointer itself is kept for later pieces, so the file must stay in place as long as the
    // checker is used.
    known->second = file;
  }
  return known->second;
}

// The caller passes the same toggle for the pieces of a section in order, because a carried chain
// goes on from the value the earlier pieces left.
std::vector<std::string> rows_as_used(std::string_view library_file, const plan::Piece& piece,
                                      int section_offset, tiles::MirrorToggle& toggle) {
  const auto kind = section_offset == 0 ? tiles::RowKind::map : tiles::RowKind::direction;
  if (piece.chain != plan::Chain::carried)
    toggle.value = piece.chain == plan::Chain::next_140 ? 1 : 0;
  // Library positions count from 1 and string offsets from 0, hence the subtraction; row 2 then
  // begins 54 bytes after row 0.
  const auto first_row =
      static_cast<std::size_t>(library::first_row_position(piece.piece, section_offset) - 1);
  std::vector<std::string> rows;
  for (int row = 0; row < library::rows_in_piece(piece.piece); ++row) {
    std::string_view cells = library_file.substr(
        first_row + std::size_t{series::kRowBytes} * as_index(row), series::kRowBytes);
    rows.push_back(piece.reversed ? tiles::mirror_row(cells, kind, toggle) : std::string(cells));
  }
  return rows;
}

namespace {

// One section as the course maker writes it: the section header of position 1's library named
// for the course, the encoded rows of the ten pieces, the data length field filled in.
void append_section(std::string& out, const plan::Course& pieces, int course, int section_offset,
                    const LibraryFiles& libraries) {
  const std::size_t header_at = out.size();
  // The pointers are followed without a test here and below: build gets this far only after the
  // Checker found each piece's library complete.
  const std::string& first = *libraries(pieces[0].library);
  out +=
      first.substr(static_cast<std::size_t>(library::section_header_position(section_offset) - 1),
                   series::kSectionHeaderBytes);
  // The course digit replaces the eighth byte of the copied name; a single character holds it, so
  // course must stay below 10.
  out[header_at + series::kSectionNameBytes - 1] = static_cast<char>('0' + course);
  // Each section starts with its own toggle, so no mirror state passes from the map to the
  // direction section or to the next course.
  tiles::MirrorToggle toggle;
  for (const plan::Piece& piece : pieces) {
    for (const std::string& row :
         rows_as_used(*libraries(piece.library), piece, section_offset, toggle)) {
      out += rle::encode_row(row);
    }
  }
  // The length is known only once the rows are written, so the field is filled in afterwards; it
  // leaves out the header. 10000 bytes of rows are stored as 16 and 39, as 39 * 256 + 16 = 10000.
  const std::size_t data_length = out.size() - header_at - series::kSectionHeaderBytes;
  out.replace(header_at + series::kLengthFieldOffset, 2,
              series::length_field(static_cast<std::uint32_t>(data_length)));
}

}  // namespace

Built build(const plan::Series& series, const std::string* header_file,
            const LibraryFiles& libraries) {
  Built result;
  if (header_file == nullptr || header_file->empty()) {
    result.faults.push_back(
        Fault{std::string(library::kHeaderFileName), {}, "missing; every series begins with it"});
  } else if (header_file->size() < static_cast<std::size_t>(series::kSectionHeaderBytes)) {
    result.faults.push_back(Fault{std::string(library::kHeaderFileName),
                                  {},
                                  std::to_string(header_file->size()) +
                                      " bytes, shorter than the 32 bytes of a section header"});
  }
  // One checker serves all courses without a gap between them, so the first piece of a course must
  // also connect to the last piece of the course before.
  Checker checker(libraries, true);
  for (int course = 1; course <= plan::kCourses; ++course) {
    for (int position = 1; position <= plan::kPositions; ++position) {
      for (Fault& fault :
           checker.check(at_place(at_place(series, course), position), course, position)) {
        result.faults.push_back(std::move(fault));
      }
    }
  }
  if (!result.faults.empty()) return result;

  result.bytes = *header_file;
  // The size check above guarantees that this eighth byte exists.
  result.bytes[series::kSectionNameBytes - 1] = 'o';
  for (int course = 1; course <= plan::kCourses; ++course) {
    const plan::Course& pieces = at_place(series, course);
    append_section(result.bytes, pieces, course, 0, libraries);
    append_section(result.bytes, pieces, course, library::kDirectionOffset, libraries);
  }
  return result;
}

// The file stays empty, so fault_line begins these with the place.
std::vector<Fault> faults_of(const plan::Reading& reading) {
  std::vector<Fault> faults;
  for (const plan::Fault& fault : reading.faults)
    faults.push_back(Fault{{}, fault.place(), fault.message});
  return faults;
}

}  // namespace krsx::series_build
