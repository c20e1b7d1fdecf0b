#include "formats/rle.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace krsx::rle {
namespace {

using Status = GridDecoder::Status;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

const std::string kRowEnd = bytes({0, 2, 13, 10});

// Cells written as letters, as in the format's own notes.
std::string cells(std::string_view letters) { return std::string(letters); }

struct EncodeCase {
  const char* name;
  std::string row;
  std::string expected_start;
  std::size_t expected_size;  // 0: only the start is checked
};

class EncodeRowTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeRowTest, WritesRunsInColumnOrder) {
  const EncodeCase& c = GetParam();
  std::string encoded = encode_row(c.row);
  EXPECT_EQ(encoded.substr(0, c.expected_start.size()), c.expected_start);
  if (c.expected_size != 0) {
    EXPECT_EQ(encoded.size(), c.expected_size);
    EXPECT_EQ(encoded, c.expected_start);
  }
  EXPECT_EQ(encoded.substr(encoded.size() - 4), kRowEnd);
}

// A B C C D E F F ... : two different cells, a run of two, six times, then a lone cell.
std::string costliest_row() {
  std::string row;
  for (int group = 0; group < 6; ++group) {
    char base = static_cast<char>('A' + 3 * group);
    row += base;
    row += static_cast<char>(base + 1);
    row += static_cast<char>(base + 2);
    row += static_cast<char>(base + 2);
  }
  row += 'Y';
  return row;
}

std::string costliest_encoding() {
  std::string out;
  for (int group = 0; group < 6; ++group) {
    char base = static_cast<char>('A' + 3 * group);
    out += bytes({0, 2});
    out += base;
    out += static_cast<char>(base + 1);
    out += '\2';
    out += static_cast<char>(base + 2);
  }
  out += bytes({1, 'Y'});
  return out + kRowEnd;
}

std::string alternating_row() {
  std::string row;
  for (int i = 0; i < 25; ++i) row += static_cast<char>(i % 2 == 0 ? 'P' : 'Q');
  return row;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EncodeRowTest,
    ::testing::Values(
        EncodeCase{"SinglesThenRuns", cells("ABCCCDEEF") + std::string(16, 'Z'),
                   bytes({0, 2, 'A', 'B', 3, 'C', 1, 'D', 2, 'E'}), 0},
        EncodeCase{"RunFirst", cells("AABCCD") + std::string(19, 'Z'), bytes({2, 'A', 1, 'B', 2, 'C'}),
                   0},
        EncodeCase{"AllEqual", std::string(25, 'X'), bytes({25, 'X', 0, 2, 13, 10}), 6},
        EncodeCase{"AllDifferent", alternating_row(),
                   bytes({0, 25}) + alternating_row() + kRowEnd, 31},
        EncodeCase{"Costliest", costliest_row(), costliest_encoding(), 42},
        EncodeCase{"CarriageReturnInLastColumn", std::string(24, 'Z') + "\r",
                   bytes({24, 'Z', 1, 13, 0, 2, 13, 10}), 8},
        EncodeCase{"RowEndOfTheInputIgnored", std::string(25, 'X') + "ab",
                   bytes({25, 'X', 0, 2, 13, 10}), 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Feeds a whole stream and collects the rows it yields; stops at the first overshoot.
struct Decoded {
  std::vector<std::string> rows;
  bool overshoot = false;
  std::size_t overshoot_at = 0;
};

Decoded decode(std::string_view stream) {
  GridDecoder decoder;
  Decoded out;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    Status status = decoder.feed(static_cast<std::uint8_t>(stream[i]));
    if (status == Status::overshoot) {
      out.overshoot = true;
      out.overshoot_at = i;
      return out;
    }
    if (status == Status::row_complete) out.rows.push_back(decoder.take_row());
  }
  return out;
}

TEST(GridDecoderTest, CountsTwentySevenBytesPerRowWithCrAndLfAsCells) {
  // The first row holds CR LF in columns 3 and 4; a decoder that looked for line ends would cut
  // it there.
  std::string first_cells = "ab\r\ncdefghijklmnopqrstu\n\r";
  ASSERT_EQ(first_cells.size(), 25u);
  std::string stream = bytes({0, 25}) + first_cells + kRowEnd + bytes({25, 10}) + kRowEnd +
                       bytes({25, 13}) + kRowEnd;
  Decoded decoded = decode(stream);
  ASSERT_EQ(decoded.rows.size(), 3u);
  EXPECT_EQ(decoded.rows[0], first_cells + "\r\n");
  EXPECT_EQ(decoded.rows[1], std::string(25, '\n') + "\r\n");
  EXPECT_EQ(decoded.rows[2], std::string(25, '\r') + "\r\n");
}

TEST(GridDecoderTest, LiteralRunCrossingRowEndContinuesInNextRow) {
  std::string literal;
  for (int i = 0; i < 30; ++i) literal += static_cast<char>('A' + i % 26);
  std::string stream = bytes({0, 30}) + literal + bytes({24, 'z'});
  GridDecoder decoder;
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    Status status = decoder.feed(static_cast<std::uint8_t>(stream[i]));
    ASSERT_NE(status, Status::overshoot) << "byte " << i;
    if (status == Status::row_complete) {
      // The row ends inside the literal: three of its bytes are still due.
      if (rows.empty()) {
        EXPECT_FALSE(decoder.between_runs());
      }
      rows.push_back(decoder.take_row());
    }
  }
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], literal.substr(0, 27));
  EXPECT_EQ(rows[1], literal.substr(27) + std::string(24, 'z'));
  EXPECT_TRUE(decoder.between_runs());
}

TEST(GridDecoderTest, RepeatRunLandingOnColumn27CompletesRowWithItsCopies) {
  GridDecoder decoder;
  EXPECT_EQ(decoder.feed(2), Status::need_more);
  EXPECT_EQ(decoder.feed('A'), Status::need_more);
  EXPECT_EQ(decoder.feed(25), Status::need_more);  // column count now 27, copies still to come
  EXPECT_EQ(decoder.partial_row(), "AA");
  EXPECT_EQ(decoder.feed('B'), Status::row_complete);
  EXPECT_EQ(decoder.take_row(), "AA" + std::string(25, 'B'));
  EXPECT_TRUE(decoder.partial_row().empty());
  EXPECT_TRUE(decoder.between_runs());
}

TEST(GridDecoderTest, WholeRowAsOneRepeatRun) {
  Decoded decoded = decode(bytes({27, 7, 27, 8}));
  ASSERT_EQ(decoded.rows.size(), 2u);
  EXPECT_EQ(decoded.rows[0], std::string(27, '\7'));
  EXPECT_EQ(decoded.rows[1], std::string(27, '\10'));
}

struct OvershootCase {
  const char* name;
  std::string stream;
  std::size_t at;  // index of the count byte that passes column 27
};

class GridDecoderOvershootTest : public ::testing::TestWithParam<OvershootCase> {};

TEST_P(GridDecoderOvershootTest, ReportedOnTheCountByte) {
  Decoded decoded = decode(GetParam().stream);
  EXPECT_TRUE(decoded.overshoot);
  EXPECT_EQ(decoded.overshoot_at, GetParam().at);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, GridDecoderOvershootTest,
    ::testing::Values(OvershootCase{"OneColumnTooMany", bytes({20, 'A', 8, 'B'}), 2},
                      OvershootCase{"LargestCount", bytes({255, 'A'}), 0},
                      OvershootCase{"AfterLiteral", bytes({0, 26}) + std::string(26, 'x') + bytes({2, 'y'}),
                                    28},
                      OvershootCase{"InSecondRow",
                                    bytes({25, 'A'}) + kRowEnd + bytes({25, 'A', 3, 'B'}), 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GridDecoderTest, OvershootingCountIsRefusedAndStateKept) {
  GridDecoder decoder;
  decoder.feed(20);
  decoder.feed('A');
  EXPECT_EQ(decoder.feed(8), Status::overshoot);
  EXPECT_TRUE(decoder.between_runs());
  EXPECT_EQ(decoder.partial_row(), std::string(20, 'A'));
}

TEST(GridDecoderTest, LiteralOfLengthZeroReadsNextByteAsLengthAgain) {
  GridDecoder decoder;
  EXPECT_EQ(decoder.feed(0), Status::need_more);
  EXPECT_EQ(decoder.feed(0), Status::need_more);
  EXPECT_FALSE(decoder.between_runs());
  // Were the flag cleared, 2 would open a repeat run and 'a' be its byte.
  EXPECT_EQ(decoder.feed(2), Status::need_more);
  EXPECT_EQ(decoder.feed('a'), Status::need_more);
  EXPECT_EQ(decoder.feed('b'), Status::need_more);
  EXPECT_EQ(decoder.partial_row(), "ab");
  EXPECT_TRUE(decoder.between_runs());
}

TEST(GridDecoderTest, PartialRowAndRunStateWhileDecoding) {
  GridDecoder decoder;
  EXPECT_TRUE(decoder.between_runs());
  decoder.feed(3);
  EXPECT_FALSE(decoder.between_runs());
  decoder.feed('q');
  EXPECT_TRUE(decoder.between_runs());
  decoder.feed(0);
  decoder.feed(2);
  decoder.feed('r');
  EXPECT_FALSE(decoder.between_runs());
  EXPECT_EQ(decoder.partial_row(), "qqqr");
}

TEST(RoundTripTest, EncodedRowsDecodeBackToTheRows) {
  std::mt19937 random(20240611);
  // A small alphabet gives runs as well as singles; 13, 10, 0 and 255 are among the cells.
  const std::string alphabet = bytes({0, 10, 13, 40, 80, 138, 255});
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> run_length(1, 6);
  std::vector<std::string> rows;
  std::string stream;
  for (int n = 0; n < 510; ++n) {
    std::string row;
    while (row.size() < 25) row.append(run_length(random), alphabet[pick(random)]);
    row.resize(25);
    row += "\r\n";
    std::string encoded = encode_row(row);
    EXPECT_GE(encoded.size(), 6u);
    EXPECT_LE(encoded.size(), 42u);
    rows.push_back(row);
    stream += encoded;
  }
  Decoded decoded = decode(stream);
  EXPECT_FALSE(decoded.overshoot);
  EXPECT_EQ(decoded.rows, rows);
}

TEST(RoundTripTest, EveryRowEndsBetweenRuns) {
  // The encoder closes every row with its own literal CR LF, so no run reaches into the next row.
  GridDecoder decoder;
  std::string encoded = encode_row(costliest_row() + "\r\n");
  Status last = Status::need_more;
  for (char b : encoded) last = decoder.feed(static_cast<std::uint8_t>(b));
  EXPECT_EQ(last, Status::row_complete);
  EXPECT_TRUE(decoder.between_runs());
  EXPECT_EQ(decoder.take_row(), costliest_row() + "\r\n");
}

}  // namespace
}  // namespace krsx::rle
