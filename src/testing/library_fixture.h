// Library files and header files for the course maker's tests, made with the formats functions.
// Every library gets its own rows (told apart by a tag), built from runs and singles of tiles that
// have mirror partners, the 137/138/140 chain, every preview colour and the byte 13, so that a
// wrong mirror, encoding or copy shows in the output bytes. The lane codes of the map pieces are
// given by the test; the direction pieces carry "111111", which the course maker must ignore.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/library.h"
#include "formats/rle.h"
#include "formats/series.h"
#include "formats/tiles.h"

namespace krsx::test {

// Six characters per piece: entry code then exit code.
using PieceCodes = std::array<std::string, library::kPieces>;

inline PieceCodes open_codes() {
  PieceCodes codes;
  codes.fill("000000");
  return codes;
}

inline std::string map_row(int tag, int piece, int row) {
  static constexpr std::uint8_t kTiles[] = {6,  8,   4,  5,  137, 138, 140, 49,  85, 86,
                                            97, 200, 10, 13, 100, 102, 142, 157, 90, 170};
  constexpr int kCount = sizeof(kTiles);
  std::string cells;
  const int run = 1 + (row + tag) % 3;  // runs of one to three equal cells
  for (int column = 0; column < series::kCells; ++column) {
    const int index = (tag * 7 + piece * 3 + row * 5 + (column / run) * 11) % kCount;
    cells += static_cast<char>(kTiles[index]);
  }
  return cells + "\r\n";
}

inline std::string direction_row(int tag, int piece, int row) {
  std::string cells;
  for (int column = 0; column < series::kCells; ++column) {
    cells += static_cast<char>('0' + (tag + piece * 3 + row + column / 4) % 10);
  }
  return cells + "\r\n";
}

// 32 bytes: the name, then bytes that the course maker must copy unchanged (a stale length field
// among them).
inline std::string section_header(const std::string& name, int tag) {
  std::string header = name;
  for (int i = 8; i < series::kSectionHeaderBytes; ++i) {
    header += static_cast<char>('A' + (tag * 3 + i) % 26);
  }
  header[series::kLengthFieldOffset] = static_cast<char>(0xAB);
  header[series::kLengthFieldOffset + 1] = static_cast<char>(tag);
  return header;
}

struct LibraryShape {
  int tag = 1;
  int course = 1;  // the digit of the section names
  PieceCodes codes = open_codes();
};

// A complete library file, 28144 bytes.
inline std::string library_file(const LibraryShape& shape) {
  std::string file;
  for (int half = 0; half < 2; ++half) {
    const int offset = half == 0 ? 0 : library::kDirectionOffset;
    const auto kind = half == 0 ? series::GridKind::map : series::GridKind::direction;
    const std::string name = series::section_name(kind, shape.course);
    for (int piece = 0; piece < library::kPieces; ++piece) {
      std::string line =
          library::header_line(name, piece, library::header_line_position(piece, offset));
      line.replace(0, 6, half == 0 ? shape.codes[piece] : "111111");
      file += line;
      if (piece == 0) file += section_header(name, shape.tag * 2 + half);
      for (int row = 0; row < library::rows_in_piece(piece); ++row) {
        file += half == 0 ? map_row(shape.tag, piece, row) : direction_row(shape.tag, piece, row);
      }
    }
  }
  return file;
}

// A header file of the given length: an lgo section header and filler that holds no marker.
inline std::string header_file(std::size_t length) {
  std::string file = section_header(std::string(series::kLgoName), 5);
  for (std::size_t i = file.size(); i < length; ++i) file += static_cast<char>('a' + i % 7);
  file.resize(length);
  return file;
}

// Empty when the bytes are equal; otherwise where they part, without flooding the test log.
inline std::string difference(const std::string& actual, const std::string& expected) {
  if (actual == expected) return {};
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  auto near = [at](const std::string& bytes) {
    std::string shown;
    for (std::size_t i = at; i < bytes.size() && i < at + 8; ++i) {
      shown += std::to_string(static_cast<unsigned char>(bytes[i])) + " ";
    }
    return shown;
  };
  return "lengths " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
         ", first difference at offset " + std::to_string(at) + ": " + near(actual) + "/ " +
         near(expected);
}

// A piece that the search showed in a course, in the order shown. Only accepted pieces reach the
// file, but every reversed piece shown turns the 137/138/140 toggle.
struct Shown {
  int library = 1;
  int piece = 0;
  bool reversed = false;
  bool accepted = true;
};
using CourseShows = std::vector<Shown>;

// The series file that a run should write: the header file with byte 8 "o", then each course's
// map and direction section, made directly from the library bytes.
inline std::string expected_series(const std::string& header,
                                   const std::function<std::string(int)>& library_bytes,
                                   const std::array<CourseShows, 8>& courses) {
  std::string out = header;
  out[7] = 'o';
  for (int course = 1; course <= 8; ++course) {
    const CourseShows& shows = courses[course - 1];
    std::vector<Shown> accepted;
    for (const Shown& shown : shows) {
      if (shown.accepted) accepted.push_back(shown);
    }
    tiles::MirrorToggle toggle;
    for (int half = 0; half < 2; ++half) {
      const int offset = half == 0 ? 0 : library::kDirectionOffset;
      const std::string first = library_bytes(accepted.at(0).library);
      std::string section = first.substr(offset + 27, series::kSectionHeaderBytes);
      section[7] = static_cast<char>('0' + course);
      const std::vector<Shown>& pieces = half == 0 ? shows : accepted;
      for (const Shown& shown : pieces) {
        const std::string bytes = library_bytes(shown.library);
        const int piece = shown.piece;
        for (int row = 0; row < library::rows_in_piece(piece); ++row) {
          std::string cells =
              bytes.substr(offset + 59 + library::kPieceStride * piece + series::kRowBytes * row,
                           series::kRowBytes);
          if (shown.reversed) {
            cells = tiles::mirror_row(
                cells, half == 0 ? tiles::RowKind::map : tiles::RowKind::direction, toggle);
          }
          if (shown.accepted) section += rle::encode_row(cells);
        }
      }
      section.replace(series::kLengthFieldOffset, 2,
                      series::length_field(static_cast<std::uint32_t>(
                          section.size() - series::kSectionHeaderBytes)));
      out += section;
    }
  }
  return out;
}

}  // namespace krsx::test
