#include "formats/rle.h"
#include "testing/case_names.h"

#include <gtest/gtest.h>

#include <cstring>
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
    ::testing::Values(EncodeCase{"SinglesThenRuns", cells("ABCCCDEEF") + std::string(16, 'Z'),
                                 bytes({0, 2, 'A', 'B', 3, 'C', 1, 'D', 2, 'E'}), 0},
                      EncodeCase{"RunFirst", cells("AABCCD") + std::string(19, 'Z'),
                                 bytes({2, 'A', 1, 'B', 2, 'C'}), 0},
                      EncodeCase{"AllEqual", std::string(25, 'X'), bytes({25, 'X', 0, 2, 13, 10}),
                                 6},
                      EncodeCase{"AllDifferent", alternating_row(),
                                 bytes({0, 25}) + alternating_row() + kRowEnd, 31},
                      EncodeCase{"Costliest", costliest_row(), costliest_encoding(), 42},
                      EncodeCase{"CarriageReturnInLastColumn", std::string(24, 'Z') + "\r",
                                 bytes({24, 'Z', 1, 13, 0, 2, 13, 10}), 8},
                      EncodeCase{"RowEndOfTheInputIgnored", std::string(25, 'X') + "ab",
                                 bytes({25, 'X', 0, 2, 13, 10}), 6}),
    test::CaseName());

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
    ::testing::Values(
        OvershootCase{"OneColumnTooMany", bytes({20, 'A', 8, 'B'}), 2},
        OvershootCase{"LargestCount", bytes({255, 'A'}), 0},
        OvershootCase{"AfterLiteral", bytes({0, 26}) + std::string(26, 'x') + bytes({2, 'y'}), 28},
        OvershootCase{"InSecondRow", bytes({25, 'A'}) + kRowEnd + bytes({25, 'A', 3, 'B'}), 8}),
    test::CaseName());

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

// The byte-wise rules written out plainly, one step per byte: what every faster path must match.
class ReferenceDecoder {
 public:
  Status feed(std::uint8_t byte) {
    if (due_ == 0 && !literal_) {
      if (byte == 0) {
        literal_ = true;
        return Status::need_more;
      }
      if (columns_ + byte > 27) return Status::overshoot;
      columns_ += byte;
      repeat_ = byte;
      due_ = 1;
      return Status::need_more;
    }
    if (due_ == 0) {
      due_ = byte;
      return Status::need_more;
    }
    if (literal_) {
      ++columns_;
      row_ += static_cast<char>(byte);
      if (--due_ == 0) literal_ = false;
    } else {
      row_.append(static_cast<std::size_t>(repeat_), static_cast<char>(byte));
      --due_;
    }
    return columns_ == 27 ? Status::row_complete : Status::need_more;
  }
  std::string take_row() {
    std::string row = std::move(row_);
    row_.clear();
    columns_ = 0;
    return row;
  }
  const std::string& partial_row() const { return row_; }
  bool between_runs() const { return due_ == 0 && !literal_; }

 private:
  std::string row_;
  int columns_ = 0;
  int due_ = 0;
  bool literal_ = false;
  int repeat_ = 0;
};

// Everything a caller can see of a decoding: each event with the byte it happened on, the rows,
// and where the decoder stands at the end.
struct Trace {
  std::vector<std::pair<std::size_t, Status>> events;
  std::vector<std::string> rows;
  std::string partial;
  bool between_runs = true;
  bool operator==(const Trace&) const = default;
};

template <typename Decoder>
Trace trace_bytewise(std::string_view stream) {
  Decoder decoder;
  Trace trace;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    Status status = decoder.feed(static_cast<std::uint8_t>(stream[i]));
    if (status == Status::need_more) continue;
    trace.events.emplace_back(i, status);
    if (status == Status::overshoot) break;
    trace.rows.emplace_back(decoder.take_row());
  }
  trace.partial = std::string(decoder.partial_row());
  trace.between_runs = decoder.between_runs();
  return trace;
}

// The stream handed over in windows of `window` bytes, each fed as spans until it is used up.
Trace trace_spans(std::string_view stream, std::size_t window) {
  GridDecoder decoder;
  Trace trace;
  for (std::size_t start = 0; start < stream.size(); start += window) {
    std::string_view rest = stream.substr(start, window);
    std::size_t offset = start;
    while (!rest.empty()) {
      GridDecoder::SpanResult result = decoder.feed(rest);
      if (result.status == Status::need_more) {
        EXPECT_EQ(result.used, rest.size());
        break;
      }
      if (result.status == Status::overshoot) {
        trace.events.emplace_back(offset + result.used, result.status);
        trace.partial = std::string(decoder.partial_row());
        trace.between_runs = decoder.between_runs();
        return trace;
      }
      trace.events.emplace_back(offset + result.used - 1, result.status);
      trace.rows.emplace_back(decoder.row());
      decoder.next_row();
      offset += result.used;
      rest.remove_prefix(result.used);
    }
  }
  trace.partial = std::string(decoder.partial_row());
  trace.between_runs = decoder.between_runs();
  return trace;
}

void expect_same_as_reference(std::string_view stream, const std::string& name) {
  const Trace expected = trace_bytewise<ReferenceDecoder>(stream);
  EXPECT_TRUE(trace_bytewise<GridDecoder>(stream) == expected) << name << ", byte by byte";
  for (std::size_t window : {1u, 2u, 3u, 7u, 33u, 64u, 113u, 150u, 100000u}) {
    EXPECT_TRUE(trace_spans(stream, window) == expected) << name << ", windows of " << window;
  }
}

struct EdgeCase {
  const char* name;
  std::string stream;
};

// Where whole-run writing could part from the byte-wise rules: run and row ends falling together
// or apart, literal runs reaching into the next row or left open at the end, damaged lengths.
const EdgeCase kEdgeCases[] = {
    {"RepeatEndsExactlyAtRowEnd", bytes({20, 'a', 7, 'b', 27, 'c'})},
    {"CountByteReachesRowEndItsByteMissing", bytes({20, 'a', 7})},
    {"LiteralCrossesOneRowEnd", bytes({0, 30}) + std::string(30, 'L') + bytes({24, 'z'})},
    {"LiteralCrossesTwoRowEnds", bytes({0, 60}) + std::string(60, 'M') + bytes({21, 'z'})},
    {"LiteralOfTheLargestLength", bytes({0, 255}) + std::string(255, 'N')},
    {"LiteralEndsExactlyAtRowEnd",
     bytes({2, 'a', 0, 25}) + std::string(25, 'b') + bytes({27, 'c'})},
    {"LiteralLeftOpenAtTheEnd", bytes({25, 'a', 0, 9, 'b', 'c'})},
    {"LiteralLengthMissingAtTheEnd", bytes({25, 'a', 0})},
    {"LiteralLengthsOfZero", bytes({0, 0, 0, 3, 'x', 'y', 'z', 24, 'q'})},
    // Read as runs from its third byte, this row would be 3 'a', a literal and a literal that
    // completes it: a length of 0 must not end the literal.
    {"LiteralLengthOfZeroThenRowOfRuns",
     bytes({0, 0, 3, 'a', 0, 2, 2, 'z', 0, 22}) + std::string(22, 'w')},
    {"LiteralThenOvershoot", bytes({0, 26}) + std::string(26, 'x') + bytes({2, 'y'})},
    {"OvershootOnFirstByte", bytes({28, 'a'})},
    {"OvershootAfterRowEnd", bytes({27, 'a', 20, 'b', 8, 'c'})},
    {"OneColumnRows", bytes({1, 'a'}) + bytes({0, 26}) + std::string(26, 'r') + bytes({1, 'b'})},
    {"RowEndBytesAsCells", bytes({0, 27, 13, 10, 0, 2}) + std::string(21, '\r') + "\r\n"},
    {"LongestRowTwentySevenLiteralsOfOne",
     [] {
       std::string row;
       for (int i = 0; i < 27; ++i) row += bytes({0, 1, 'a' + i % 26});
       return row;
     }()},
    {"LongLiteralEndsRowAfterRepeats", bytes({3, 'a', 1, 'b', 0, 23}) + std::string(23, 'c')},
    {"Empty", ""},
};

// Sound rows of several shapes, as the course maker writes them: long and short runs, literals,
// and a road that changes from row to row, so that no row's bytes are those left by the last.
std::string sound_rows(int count) {
  std::string stream;
  for (int row = 0; row < count; ++row) {
    std::string cells(25, static_cast<char>(row % 2 == 0 ? 155 : 150));
    cells[0] = static_cast<char>(97 + row % 3);
    if (row % 3 != 0) {
      for (int at = row % 5; at < 25; at += 7) cells[static_cast<std::size_t>(at)] = 'x';
    }
    cells[24] = static_cast<char>(40 + row);
    stream += encode_row(cells);
  }
  return stream;
}

TEST(GridDecoderTest, SpansAndBytesFollowTheByteWiseRulesAtEveryEdge) {
  // Alone, and between sound rows: a span feed decodes a row whole when enough input follows
  // the row's start, so every edge also meets that path before and after it.
  const std::string before = sound_rows(6);
  const std::string after = sound_rows(6);
  for (const EdgeCase& c : kEdgeCases) {
    expect_same_as_reference(c.stream, c.name);
    expect_same_as_reference(before + c.stream + after, std::string(c.name) + " between rows");
  }
}

TEST(GridDecoderTest, SpansAndBytesFollowTheByteWiseRulesOnDamagedGrids) {
  std::mt19937 random(771);
  std::uniform_int_distribution<int> small(0, 30);
  std::uniform_int_distribution<int> any(0, 255);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int round = 0; round < 300; ++round) {
    // Sound rows, then bytes changed, dropped or inserted here and there.
    std::string stream;
    for (int row = 0; row < 20; ++row) {
      std::string cells;
      while (cells.size() < 25)
        cells.append(static_cast<std::size_t>(small(random) % 5 + 1),
                     static_cast<char>(any(random) % 4 + 40));
      stream += encode_row(cells.substr(0, 25));
    }
    int damage = round % 50;
    for (int i = 0; i < damage; ++i) {
      std::size_t at = static_cast<std::size_t>(any(random)) * stream.size() / 256;
      int kind = percent(random);
      if (kind < 60) {
        stream[at] = static_cast<char>(kind < 40 ? small(random) : any(random));
      } else if (kind < 80) {
        stream.erase(at, 1);
      } else {
        stream.insert(at, 1, static_cast<char>(small(random)));
      }
    }
    expect_same_as_reference(stream, "round " + std::to_string(round));
  }
}

TEST(GridDecoderTest, CompletedRowNotTakenIsDroppedByTheNextFeed) {
  GridDecoder decoder;
  EXPECT_EQ(decoder.feed(bytes({27, 'a'})).status, Status::row_complete);
  EXPECT_EQ(decoder.feed(bytes({27, 'b'})).status, Status::row_complete);
  EXPECT_EQ(decoder.row(), std::string(27, 'b'));
}

// The plain way of encoding: every run found a byte at a time.
std::string reference_encoding(std::string_view row) {
  std::string_view cells = row.substr(0, std::min<std::size_t>(row.size(), 25));
  std::string out;
  std::string singles;
  auto flush = [&] {
    if (singles.size() == 1) out += '\1' + singles;
    if (singles.size() > 1) out += bytes({0, static_cast<int>(singles.size())}) + singles;
    singles.clear();
  };
  for (std::size_t at = 0; at < cells.size();) {
    std::size_t end = at + 1;
    while (end < cells.size() && cells[end] == cells[at]) ++end;
    if (end - at == 1) {
      singles += cells[at];
    } else {
      flush();
      out += bytes({static_cast<int>(end - at), static_cast<unsigned char>(cells[at])});
    }
    at = end;
  }
  flush();
  return out + kRowEnd;
}

// Both ways of writing the pieces, where this processor has them.
std::vector<EncodeInstructions> instruction_sets() {
  std::vector<EncodeInstructions> sets{EncodeInstructions::words};
  if (encoder_shuffles_available()) sets.push_back(EncodeInstructions::shuffles);
  return sets;
}

const char* name_of(EncodeInstructions instructions) {
  return instructions == EncodeInstructions::words ? "words" : "shuffles";
}

TEST(EncodeRowTest, EveryRunLengthAtEveryColumnAndShortRows) {
  std::mt19937 random(99);
  std::uniform_int_distribution<int> length(1, 9);
  std::uniform_int_distribution<int> cell(0, 255);
  for (int round = 0; round < 2000; ++round) {
    std::string row;
    while (row.size() < 27)
      row.append(static_cast<std::size_t>(length(random)),
                 static_cast<char>(cell(random) % (round % 3 == 0 ? 2 : 256)));
    row.resize(static_cast<std::size_t>(round % 28));  // 0 to 27 bytes, the row end ignored
    const std::string expected = reference_encoding(row);
    EXPECT_EQ(encode_row(row), expected) << round;
    for (EncodeInstructions instructions : instruction_sets()) {
      // Scratch behind the encoding that no path may leave in it.
      char encoded[kEncodeRoomBytes];
      std::memset(encoded, 0x5a, sizeof encoded);
      const std::size_t size = encode_row_with(instructions, row, encoded);
      EXPECT_LE(size, kMaxEncodedRowBytes);
      EXPECT_EQ(std::string(encoded, size), expected) << round << ", " << name_of(instructions);
    }
  }
}

// Every pattern of runs of one and longer runs over a whole row: each cell either starts a new
// run or repeats the cell before, so the 2^24 choices of cells 1 to 24 take every layout. A
// sample of them, with every layout of the first and last twelve cells.
TEST(EncodeRowTest, EveryLayoutOfTheRowEndsAndASampleBetween) {
  std::mt19937 random(5);
  std::vector<std::uint32_t> layouts;
  for (std::uint32_t low = 0; low < (1u << 12); ++low) {
    layouts.push_back(low);
    layouts.push_back(low << 12);
  }
  for (int i = 0; i < 20000; ++i) layouts.push_back(random() & 0xffffffu);
  for (std::uint32_t layout : layouts) {
    std::string row(25, '\0');
    unsigned char value = static_cast<unsigned char>(random());
    for (int at = 0; at < 25; ++at) {
      if (at == 0 || ((layout >> (at - 1)) & 1))
        value = static_cast<unsigned char>(value + 1 + random() % 254);
      row[static_cast<std::size_t>(at)] = static_cast<char>(value);
    }
    const std::string expected = reference_encoding(row);
    for (EncodeInstructions instructions : instruction_sets()) {
      char encoded[kEncodeRoomBytes];
      const std::size_t size = encode_row_with(instructions, row, encoded);
      ASSERT_EQ(std::string(encoded, size), expected) << layout << ", " << name_of(instructions);
    }
  }
}

// A row of exactly its 25 cells, with nothing readable behind it (a sanitizer build sees a read
// past them), encodes as any other.
TEST(EncodeRowTest, ReadsNoByteBehindTheCells) {
  for (const std::string& cells :
       {std::string(25, 'a'), costliest_row(), std::string("abcdefghijklmnopqrstuvwxy")}) {
    std::vector<char> exact(cells.begin(), cells.end());
    for (EncodeInstructions instructions : instruction_sets()) {
      char encoded[kEncodeRoomBytes];
      const std::size_t size =
          encode_row_with(instructions, std::string_view(exact.data(), exact.size()), encoded);
      EXPECT_EQ(std::string(encoded, size), reference_encoding(cells))
          << cells << ", " << name_of(instructions);
    }
  }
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
