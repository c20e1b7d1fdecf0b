#include "formats/rle.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Byte shuffles (SSSE3) chosen at run time, where the compiler targets x86 and can tell what the
// processor has; the page's build and other processors keep the SSE2 or word code.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KRSX_SHUFFLES 1
#include <tmmintrin.h>
#else
#define KRSX_SHUFFLES 0
#endif

namespace krsx::rle {

namespace {

constexpr std::string_view kRowEnd{"\0\2\r\n", 4};
constexpr std::uint64_t kOnes = 0x0101010101010101u;

#if !defined(__SSE2__)
constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;

// Eight bytes, the one at the lowest address in the lowest bits.
std::uint64_t load_word(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped |= ((word >> (8 * i)) & 0xff) << (8 * (7 - i));
    word = swapped;
  }
  return word;
}

// One bit per byte of the word: bit i is set when byte i is not zero.
unsigned nonzero_bytes(std::uint64_t word) {
  std::uint64_t high = (((word & kLow7) + kLow7) | word) & ~kLow7;  // 0x80 in every nonzero byte
  return static_cast<unsigned>(((high >> 7) * 0x0102040810204080u) >> 56);
}
#endif

// Bit i is set when cell i is the last of its run: cell i+1 differs, or i is the last cell.
// Reads cells[0] to cells[24] (a whole row, or a shorter one with room behind it).
std::uint32_t run_ends(const unsigned char* cells, std::size_t count) {
  std::uint32_t same = 0;  // bit i: cell i equals cell i + 1
#if defined(__SSE2__)
  // Two overlapping comparisons of 16 neighbours each cover the boundaries before cell 24, and
  // read no further than cell 24.
  auto equal_neighbours = [cells](int from) {
    const auto* at = reinterpret_cast<const __m128i*>(cells + from);
    const auto* next = reinterpret_cast<const __m128i*>(cells + from + 1);
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(at), _mm_loadu_si128(next))));
  };
  static_assert(series::kCells == 25);
  same = equal_neighbours(0) | (equal_neighbours(8) << 8);
#else
  // The last cell always ends a run, so the words need only cover the boundaries before it.
  for (std::size_t at = 0; at + 1 < count; at += 8) {
    same |= static_cast<std::uint32_t>(
                ~nonzero_bytes(load_word(cells + at) ^ load_word(cells + at + 1)) & 0xffu)
            << at;
  }
#endif
  std::uint32_t last = std::uint32_t{1} << (count - 1);
  return (~same & (last - 1)) | last;
}

// The lowest set bit of a mask that is never zero, without the case for zero.
int first_set(std::uint32_t mask) {
#if defined(__GNUC__)
  return __builtin_ctz(mask);
#else
  return std::countr_zero(mask);
#endif
}

// A copy of the few bytes of a literal run, without the call a copy of unknown size costs.
void copy_short(char* to, const unsigned char* from, int count) {
  for (int i = 0; i < count; ++i) to[i] = static_cast<char>(from[i]);
}

// kSlack copies of byte, as four word stores rather than a call.
void fill_slack(char* to, std::uint8_t byte) {
  const std::uint64_t word = kOnes * byte;
  for (int i = 0; i < 4; ++i) std::memcpy(to + 8 * i, &word, sizeof word);
}

// The masks of a row's runs: where runs end, which cells are runs of one, and from those the
// starts of the encoded pieces.
struct RowMasks {
  std::uint32_t literal;  // cells of literal runs
  std::uint32_t pieces;   // the first cell of each piece, and a mark behind the last cell
};

inline RowMasks row_masks(const unsigned char* cells, std::size_t count) {
  const std::uint32_t ends = run_ends(cells, count);
  const std::uint32_t starts = ((ends << 1) | 1) & ((std::uint32_t{1} << count) - 1);
  const std::uint32_t lone = starts & ends;
  // Two or more runs of one side by side form one literal run; a run of one alone is 1, b.
  const std::uint32_t literal = lone & ((lone << 1) | (lone >> 1));
  // Each piece ends where the next begins; a mark behind the last cell ends the last one.
  return {literal, (starts & ~literal) | (literal & ~(literal << 1)) | (std::uint32_t{1} << count)};
}

// The pieces one at a time. A literal run is copied as 16 or 32 bytes at once, of which only its
// own count is kept: out's room (kEncodeRoomBytes) takes the rest; cells has 32 bytes of room.
char* write_pieces(const unsigned char* cells, std::size_t count, RowMasks masks, char* end) {
  std::uint32_t pieces = masks.pieces;
  constexpr int kShortCopy = 16;
  for (int at = 0; at != static_cast<int>(count);) {
    pieces &= pieces - 1;
    const int next = first_set(pieces);
    const int length = next - at;
    if ((masks.literal >> at) & 1) {
      end[0] = '\0';
      end[1] = static_cast<char>(length);
      std::memcpy(end + 2, cells + at, kShortCopy);
      if (length > kShortCopy)
        std::memcpy(end + 2 + kShortCopy, cells + at + kShortCopy, kShortCopy);
      end += 2 + length;
    } else {
      end[0] = static_cast<char>(length);
      end[1] = static_cast<char>(cells[at]);
      end += 2;
    }
    at = next;
  }
  return end;
}

// A row whose cells are shorter than a whole row is read from a zeroed copy, so that every
// path may read 25 cells (and write_pieces 32 more).
constexpr std::size_t kPaddedCells = 64;
const unsigned char* whole_cells(std::string_view row, std::size_t count, unsigned char* padded) {
  if (count == series::kCells) return reinterpret_cast<const unsigned char*>(row.data());
  std::memset(padded, 0, kPaddedCells);
  std::memcpy(padded, row.data(), count);
  return padded;
}

char* end_row(char* end) {
  std::memcpy(end, kRowEnd.data(), kRowEnd.size());
  return end + kRowEnd.size();
}

#if KRSX_SHUFFLES
// The encoded bytes of four cells, as indexes into sixteen bytes that hold the four cells and
// then the lengths of the pieces that start at them; 0x80 gives a 0. Looked up by the four
// cells' literal bits (low nibble) and piece-start bits (high nibble): a piece start outside a
// literal is the repeat run "length, cell", one inside is the literal's "0, length, cell", and a
// later cell of a literal is itself. A repeat's later cells give nothing.
struct GroupShuffles {
  alignas(16) std::uint8_t index[256][16];
  std::uint8_t size[256];
};

constexpr std::uint8_t kZeroLane = 0x80;
constexpr int kGroupCells = 4;

constexpr GroupShuffles make_group_shuffles() {
  GroupShuffles table{};
  for (int code = 0; code < 256; ++code) {
    int size = 0;
    auto put = [&](int lane) { table.index[code][size++] = static_cast<std::uint8_t>(lane); };
    for (int cell = 0; cell < kGroupCells; ++cell) {
      const bool literal = (code >> cell) & 1;
      const bool start = (code >> (kGroupCells + cell)) & 1;
      if (literal && start) put(kZeroLane);
      if (start) put(kGroupCells + cell);
      if (literal || start) put(cell);
    }
    for (int lane = size; lane < 16; ++lane) table.index[code][lane] = kZeroLane;
    table.size[code] = static_cast<std::uint8_t>(size);
  }
  return table;
}

constexpr GroupShuffles kGroupShuffles = make_group_shuffles();

#define KRSX_SHUFFLE_TARGET __attribute__((target("ssse3")))

// Byte i is 0xff when bit i of the bytes picked from words (eight lanes each) is set.
KRSX_SHUFFLE_TARGET __m128i spread_bits(__m128i words, __m128i byte_of_lane) {
  const __m128i bits = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201u));
  return _mm_cmpeq_epi8(_mm_and_si128(_mm_shuffle_epi8(words, byte_of_lane), bits), bits);
}

// Each byte the greatest of itself and the bytes above it.
KRSX_SHUFFLE_TARGET __m128i later_max(__m128i v) {
  v = _mm_max_epu8(v, _mm_srli_si128(v, 1));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 2));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 4));
  return _mm_max_epu8(v, _mm_srli_si128(v, 8));
}

// One group's encoded bytes from its source (cells, then lengths, in the lower or upper half).
KRSX_SHUFFLE_TARGET inline char* store_group(char* end, __m128i source, std::uint32_t code,
                                             bool upper_half) {
  __m128i index = _mm_load_si128(reinterpret_cast<const __m128i*>(kGroupShuffles.index[code]));
  // A zero lane stays a zero lane: 0x80 + 8 keeps its top bit.
  if (upper_half) index = _mm_add_epi8(index, _mm_set1_epi8(8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(end), _mm_shuffle_epi8(source, index));
  return end + kGroupShuffles.size[code];
}

// The pieces without a branch between a repeat and a literal: each piece's length is the
// distance to the next mark, found for all cells at once, and each group of four cells is one
// byte shuffle of its cells and lengths, stored where the group before ended. Each store is 16
// bytes, of which the group's own are kept; the last ends at most 16 bytes behind the row's 42.
KRSX_SHUFFLE_TARGET __attribute__((always_inline)) inline char* write_pieces_shuffled(
    const unsigned char* cells, std::size_t count, RowMasks masks, char* end) {
  // 255 - i at each mark i (piece starts and the end), 0 elsewhere.
  const __m128i mark_words = _mm_set1_epi32(static_cast<int>(masks.pieces));
  const __m128i down_lo = _mm_setr_epi8(-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14,
                                        -15, -16);  // 255 - i as bytes
  const __m128i down_hi = _mm_sub_epi8(down_lo, _mm_set1_epi8(16));
  const __m128i mark_lo = _mm_and_si128(
      spread_bits(mark_words, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1)),
      down_lo);
  const __m128i mark_hi = _mm_and_si128(
      spread_bits(mark_words, _mm_setr_epi8(2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3)),
      down_hi);
  // The next mark behind each cell: the greatest value among the later cells.
  __m128i next_lo = _mm_or_si128(_mm_srli_si128(mark_lo, 1), _mm_slli_si128(mark_hi, 15));
  __m128i next_hi = _mm_srli_si128(mark_hi, 1);
  next_hi = later_max(next_hi);
  next_lo = _mm_max_epu8(later_max(next_lo), _mm_shuffle_epi8(next_hi, _mm_setzero_si128()));
  // (255 - start) - (255 - next mark): the piece's length, at each piece start.
  const __m128i length_lo = _mm_sub_epi8(mark_lo, next_lo);
  const __m128i length_hi = _mm_sub_epi8(mark_hi, next_hi);
  // Cells 16 to 24 from a load that ends at cell 24.
  const __m128i cells_lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
  const __m128i cells_hi =
      _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 9)), 7);
  // Four cells, then their four lengths, twice in each.
  const __m128i source_0 = _mm_unpacklo_epi32(cells_lo, length_lo);
  const __m128i source_1 = _mm_unpackhi_epi32(cells_lo, length_lo);
  const __m128i source_2 = _mm_unpacklo_epi32(cells_hi, length_hi);
  const __m128i source_3 = _mm_unpackhi_epi32(cells_hi, length_hi);
  // Byte k of even holds the code of group 2k, byte k of odd that of group 2k + 1.
  const std::uint32_t starts = masks.pieces & ((std::uint32_t{1} << count) - 1);
  const std::uint32_t even = (masks.literal & 0x0f0f0f0fu) | ((starts & 0x0f0f0f0fu) << 4);
  const std::uint32_t odd = ((masks.literal >> 4) & 0x0f0f0f0fu) | (starts & 0xf0f0f0f0u);
  static_assert(series::kCells <= 7 * kGroupCells);
  end = store_group(end, source_0, even & 0xffu, false);
  end = store_group(end, source_0, odd & 0xffu, true);
  end = store_group(end, source_1, (even >> 8) & 0xffu, false);
  end = store_group(end, source_1, (odd >> 8) & 0xffu, true);
  end = store_group(end, source_2, (even >> 16) & 0xffu, false);
  end = store_group(end, source_2, (odd >> 16) & 0xffu, true);
  return store_group(end, source_3, even >> 24, false);
}

KRSX_SHUFFLE_TARGET std::size_t encode_row_shuffled(std::string_view row, char* out) {
  char* end = out;
  if (row.size() >= series::kCells) {
    // A whole row, the usual case, with the count known here.
    const auto* cells = reinterpret_cast<const unsigned char*>(row.data());
    end = write_pieces_shuffled(cells, series::kCells, row_masks(cells, series::kCells), end);
  } else if (!row.empty()) {
    alignas(16) unsigned char padded[kPaddedCells];
    const unsigned char* cells = whole_cells(row, row.size(), padded);
    end = write_pieces_shuffled(cells, row.size(), row_masks(cells, row.size()), end);
  }
  return static_cast<std::size_t>(end_row(end) - out);
}

// Decided once, before main; zero (the words) for any row encoded before that.
const bool kShufflesAvailable = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

// A whole row's runs are found in place; a shorter one, and the cells of literal runs, are read
// from a copy with room behind it (the row is copied only when it holds a literal run, and its
// runs are not searched in the copy, whose reads would wait for its writes).
std::size_t encode_row_words(std::string_view row, char* out) {
  const std::size_t count = std::min<std::size_t>(row.size(), series::kCells);
  char* end = out;
  if (count != 0) {
    alignas(16) unsigned char padded[kPaddedCells];
    const unsigned char* cells = whole_cells(row, count, padded);
    const RowMasks masks = row_masks(cells, count);
    if (masks.literal != 0 && cells != padded) {
      std::memcpy(padded, row.data(), series::kCells);
      std::memset(padded + series::kCells, 0, kPaddedCells - series::kCells);
      cells = padded;
    }
    end = write_pieces(cells, count, masks, end);
  }
  return static_cast<std::size_t>(end_row(end) - out);
}

}  // namespace

bool encoder_shuffles_available() {
#if KRSX_SHUFFLES
  return kShufflesAvailable;
#else
  return false;
#endif
}

std::size_t encode_row_with(EncodeInstructions instructions, std::string_view row, char* out) {
#if KRSX_SHUFFLES
  if (instructions == EncodeInstructions::shuffles && kShufflesAvailable)
    return encode_row_shuffled(row, out);
#else
  (void)instructions;
#endif
  return encode_row_words(row, out);
}

// The pieces with byte shuffles where the processor has them (write_pieces_shuffled), one at a
// time elsewhere (write_pieces); both from the masks of the row's runs (row_masks).
std::size_t encode_row_to(std::string_view row, char* out) {
#if KRSX_SHUFFLES
  if (kShufflesAvailable) return encode_row_shuffled(row, out);
#endif
  return encode_row_words(row, out);
}

std::string encode_row(std::string_view row) {
  char encoded[kEncodeRoomBytes];
  return std::string(encoded, encode_row_to(row, encoded));
}

// The rules a byte at a time. A repeat's count is claimed on its count byte and its copies are
// written on its byte; every write is a fixed kSlack bytes into the room behind the row.
GridDecoder::Status GridDecoder::step(std::uint8_t byte) {
  if (due_ == 0 && !literal_) {
    if (byte == 0) {
      literal_ = true;
      return Status::need_more;
    }
    // Counted on the count byte, so a run that jumps over the row end is caught before its byte.
    if (columns_ + byte > kRowBytes) return Status::overshoot;
    columns_ += byte;
    repeat_ = byte;
    due_ = 1;
    return Status::need_more;
  }
  if (due_ == 0) {
    // A literal length of 0 keeps the flag, so the next byte is read as a length again.
    due_ = byte;
    return Status::need_more;
  }
  if (literal_) {
    row_[filled_++] = static_cast<char>(byte);
    ++columns_;
    if (--due_ == 0) literal_ = false;
  } else {
    fill_slack(row_.data() + filled_, byte);
    filled_ += static_cast<std::size_t>(repeat_);
    due_ = 0;
  }
  return columns_ == kRowBytes ? Status::row_complete : Status::need_more;
}

namespace {
// A row whose runs end in a literal at column 27 takes at most 81 bytes (27 literals of one byte
// each); a literal's copy reads 32 bytes. With that much input behind a row's start, no run of
// the row needs to look at where the input ends.
constexpr std::size_t kWholeRowBytes = 81 + 32;
constexpr int kHalfSlack = 16;

// kSlack copies of byte, as two 16-byte stores.
void fill_row_slack(char* to, std::uint8_t byte) {
#if defined(__SSE2__)
  const __m128i copies = _mm_set1_epi8(static_cast<char>(byte));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), copies);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), copies);
#else
  fill_slack(to, byte);
#endif
}
}  // namespace

// The course maker's rows are repeat runs and literals, the last the literal CR LF that
// completes column 27. Such a row is decoded here without a look at the input's end or at the
// decoder's state between its runs. Anything else (a repeat run reaching column 27, a literal
// passing it or of length 0) is left to the run loop, which starts the row again: nothing but
// the row's scratch has been written.
std::size_t GridDecoder::decode_whole_row(const unsigned char* at, std::size_t available) {
  static_assert(2 * kHalfSlack == kSlack);
  if (available < kWholeRowBytes) return 0;
  const unsigned char* const begin = at;
  char* const row = row_.data();
  int columns = 0;
  for (;;) {
    const int count = at[0];
    if (count != 0) {
      if (columns + count >= kRowBytes) return 0;
      fill_row_slack(row + columns, at[1]);
      columns += count;
      at += 2;
    } else {
      const int length = at[1];
      if (length == 0 || columns + length > kRowBytes) return 0;
      std::memcpy(row + columns, at + 2, kHalfSlack);
      if (length > kHalfSlack)
        std::memcpy(row + columns + kHalfSlack, at + 2 + kHalfSlack, kHalfSlack);
      columns += length;
      at += 2 + length;
      if (columns == kRowBytes) return static_cast<std::size_t>(at - begin);
    }
  }
}

// A row's start first tries the row whole (decode_whole_row); the rest is feed_runs's.
GridDecoder::SpanResult GridDecoder::feed(std::string_view bytes) {
  if (filled_ == kRowBytes) next_row();
  if (columns_ == 0 && between_runs()) {
    const std::size_t used =
        decode_whole_row(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (used != 0) {
      columns_ = kRowBytes;
      filled_ = kRowBytes;
      return {Status::row_complete, used};
    }
  }
  return feed_runs(bytes);
}

// Whole runs at once while the decoder stands between runs and the run lies wholly in the input
// (both bytes of a repeat, or a literal that ends in this row); anything else a byte at a time.
GridDecoder::SpanResult GridDecoder::feed_runs(std::string_view bytes) {
  const unsigned char* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = begin + bytes.size();
  const unsigned char* at = begin;
  char* const row = row_.data();
  while (at != end) {
    if (due_ == 0 && !literal_) {
      int columns = columns_;  // between runs every claimed column is filled
      while (end - at >= 2) {
        const int count = at[0];
        if (count != 0) {
          if (columns + count > kRowBytes) break;
          fill_slack(row + columns, at[1]);
          columns += count;
          at += 2;
        } else {
          const int length = at[1];
          if (length == 0 || length > kRowBytes - columns || end - at < 2 + length) break;
          if (end - at >= 2 + kSlack) {
            std::memcpy(row + columns, at + 2, kSlack);
          } else {
            copy_short(row + columns, at + 2, length);
          }
          columns += length;
          at += 2 + length;
        }
        if (columns == kRowBytes) break;
      }
      columns_ = columns;
      filled_ = static_cast<std::size_t>(columns);
      if (columns == kRowBytes) return {Status::row_complete, static_cast<std::size_t>(at - begin)};
    }
    if (at == end) break;
    const Status status = step(*at);
    if (status == Status::overshoot) return {status, static_cast<std::size_t>(at - begin)};
    ++at;
    if (status == Status::row_complete) return {status, static_cast<std::size_t>(at - begin)};
  }
  return {Status::need_more, bytes.size()};
}

std::string GridDecoder::take_row() {
  std::string row(partial_row());
  next_row();
  return row;
}

}  // namespace krsx::rle
