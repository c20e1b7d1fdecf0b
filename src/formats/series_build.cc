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

constexpr int kLastLibrary = 80;

std::string position_place(int course, int position) {
  return "course " + std::to_string(course) + ", position " + std::to_string(position);
}

// The piece numbers a course position takes: 0, 1 to 8, or 9.
bool piece_fits_position(int piece, int position) {
  if (position == 1) return piece == 0;
  if (position == plan::kPositions) return piece == library::kLastPiece;
  return piece >= 1 && piece <= 8;
}

std::string position_rule(int position) {
  if (position == 1) return "position 1 takes a start piece, piece 0";
  if (position == plan::kPositions) return "position 10 takes a last piece, piece 9";
  return "positions 2 to 9 take middle pieces, 1 to 8";
}

// The codes of a piece as it is used: in reverse lane order when mirrored.
struct UsedCodes {
  std::string entry;
  std::string exit;
};

UsedCodes used_codes(const std::string& file, const plan::Piece& piece) {
  const std::string line = file.substr(
      static_cast<std::size_t>(library::header_line_position(piece.piece) - 1), library::kHeaderLineBytes);
  UsedCodes codes{library::entry_code(line), library::exit_code(line)};
  if (piece.reversed) codes = {library::reverse_code(codes.entry), library::reverse_code(codes.exit)};
  return codes;
}

class Checker {
 public:
  Checker(const LibraryFiles& libraries, std::vector<Fault>& faults) : libraries_(libraries), faults_(faults) {}

  void check(const plan::Series& series) {
    // The exit code of the piece before; nothing after a piece that could not be read.
    std::optional<std::string> previous = "000";
    std::string previous_label = "the start of the series";
    for (int course = 1; course <= plan::kCourses; ++course) {
      for (int position = 1; position <= plan::kPositions; ++position) {
        const plan::Piece& piece = at_place(at_place(series, course), position);
        std::optional<UsedCodes> codes = piece_codes(piece, course, position);
        if (codes && previous && !library::codes_connect(*previous, codes->entry)) {
          fault({}, position_place(course, position),
                plan::label(piece) + " does not connect to " + previous_label + " (exit " + printable(*previous) +
                    ", entry " + printable(codes->entry) + ")");
        }
        if (codes && codes->exit == library::kClosedLaneCode) {
          fault({}, position_place(course, position),
                plan::label(piece) + " has the exit code 111, which the course maker never uses");
        }
        // Nothing can follow a piece that is refused or unread: no further fault from it.
        const bool usable = codes && codes->exit != library::kClosedLaneCode;
        previous = usable ? std::optional<std::string>(codes->exit) : std::nullopt;
        previous_label = plan::label(piece);
      }
    }
  }

 private:
  void fault(std::string file, std::string place, std::string message) {
    faults_.push_back(Fault{std::move(file), std::move(place), std::move(message)});
  }

  std::optional<UsedCodes> piece_codes(const plan::Piece& piece, int course, int position) {
    const std::string place = position_place(course, position);
    if (piece.library < 1 || piece.library > kLastLibrary) {
      fault({}, place, plan::label(piece) + ": the library numbers run from 01 to 80");
      return std::nullopt;
    }
    if (!piece_fits_position(piece.piece, position)) {
      fault({}, place, plan::label(piece) + ": " + position_rule(position));
      return std::nullopt;
    }
    const std::string* file = library_file(piece.library, place, piece);
    if (file == nullptr) return std::nullopt;
    return used_codes(*file, piece);
  }

  // The complete library file, or nullptr after its fault (named once, at its first use).
  const std::string* library_file(int number, const std::string& place, const plan::Piece& piece) {
    auto [known, first_use] = checked_.try_emplace(number, nullptr);
    if (!first_use) return known->second;
    const std::string* file = libraries_(number);
    const std::string name = library::file_name(number);
    const std::string use = place + " takes " + plan::label(piece) + " from it";
    if (file == nullptr || file->empty()) {
      fault(name, {}, "missing; " + use);
    } else if (file->size() < static_cast<std::size_t>(library::kFileBytes)) {
      fault(name, {}, std::to_string(file->size()) + " bytes, short of the 28144 bytes of a library file; " + use);
    } else {
      known->second = file;
    }
    return known->second;
  }

  const LibraryFiles& libraries_;
  std::vector<Fault>& faults_;
  std::map<int, const std::string*> checked_;
};

std::string row_at(const std::string& file, std::int64_t position) {
  return file.substr(static_cast<std::size_t>(position - 1), series::kRowBytes);
}

// One section as the course maker writes it: the section header of position 1's library named
// for the course, the encoded rows of the ten pieces, the data length field filled in.
void append_section(std::string& out, const plan::Course& pieces, int course, int section_offset,
                    const LibraryFiles& libraries) {
  const bool map = section_offset == 0;
  const std::size_t header_at = out.size();
  const std::string& first = *libraries(pieces[0].library);
  out += first.substr(static_cast<std::size_t>(library::section_header_position(section_offset) - 1),
                      series::kSectionHeaderBytes);
  out[header_at + series::kSectionNameBytes - 1] = static_cast<char>('0' + course);
  tiles::MirrorToggle toggle;
  for (const plan::Piece& piece : pieces) {
    const std::string& file = *libraries(piece.library);
    if (piece.chain != plan::Chain::carried) toggle.value = piece.chain == plan::Chain::next_140 ? 1 : 0;
    const std::int64_t first_row = library::first_row_position(piece.piece, section_offset);
    for (int row = 0; row < library::rows_in_piece(piece.piece); ++row) {
      std::string cells = row_at(file, first_row + std::int64_t{series::kRowBytes} * row);
      if (piece.reversed) {
        cells = tiles::mirror_row(cells, map ? tiles::RowKind::map : tiles::RowKind::direction, toggle);
      }
      out += rle::encode_row(cells);
    }
  }
  const std::size_t data_length = out.size() - header_at - series::kSectionHeaderBytes;
  out.replace(header_at + series::kLengthFieldOffset, 2,
              series::length_field(static_cast<std::uint32_t>(data_length)));
}

}  // namespace

Built build(const plan::Series& series, const std::string* header_file, const LibraryFiles& libraries) {
  Built result;
  if (header_file == nullptr || header_file->empty()) {
    result.faults.push_back(Fault{std::string(library::kHeaderFileName), {}, "missing; every series begins with it"});
  } else if (header_file->size() < static_cast<std::size_t>(series::kSectionHeaderBytes)) {
    result.faults.push_back(Fault{std::string(library::kHeaderFileName), {},
                                  std::to_string(header_file->size()) +
                                      " bytes, shorter than the 32 bytes of a section header"});
  }
  Checker(libraries, result.faults).check(series);
  if (!result.faults.empty()) return result;

  result.bytes = *header_file;
  result.bytes[series::kSectionNameBytes - 1] = 'o';
  for (int course = 1; course <= plan::kCourses; ++course) {
    const plan::Course& pieces = at_place(series, course);
    append_section(result.bytes, pieces, course, 0, libraries);
    append_section(result.bytes, pieces, course, library::kDirectionOffset, libraries);
  }
  return result;
}

std::vector<Fault> faults_of(const plan::Reading& reading) {
  std::vector<Fault> faults;
  for (const plan::Fault& fault : reading.faults) faults.push_back(Fault{{}, fault.place(), fault.message});
  return faults;
}

}  // namespace krsx::series_build
