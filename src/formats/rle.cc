#include "formats/rle.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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

// Room behind a row's cells for the fixed-size copies of literal runs.
constexpr std::size_t kPaddedCells = 64;

// kSlack copies of byte, as four word stores rather than a call.
void fill_slack(char* to, std::uint8_t byte) {
  const std::uint64_t word = kOnes * byte;
  for (int i = 0; i < 4; ++i) std::memcpy(to + 8 * i, &word, sizeof word);
}

}  // namespace

// Works on masks of the row's cells: where runs end, which cells are runs of one, and from
// those the starts of the encoded pieces. A literal run is copied as 16 or 32 bytes at once, of
// which only its own count is kept: out's room (kEncodeRoomBytes) takes the rest.
std::size_t encode_row_to(std::string_view row, char* out) {
  const std::size_t count = std::min<std::size_t>(row.size(), series::kCells);
  char* end = out;
  if (count != 0) {
    // A whole row's runs are found in place; a shorter one, and the cells of literal runs, are
    // read from a copy with room behind it (the row is copied only when it holds a literal run,
    // and its runs are not searched in the copy, whose reads would wait for its writes).
    alignas(16) unsigned char padded[kPaddedCells];
    const unsigned char* cells = reinterpret_cast<const unsigned char*>(row.data());
    if (count < series::kCells) {
      std::memset(padded, 0, sizeof padded);
      std::memcpy(padded, row.data(), count);
      cells = padded;
    }
    const std::uint32_t ends = run_ends(cells, count);
    const std::uint32_t starts = ((ends << 1) | 1) & ((std::uint32_t{1} << count) - 1);
    const std::uint32_t lone = starts & ends;
    // Two or more runs of one side by side form one literal run; a run of one alone is 1, b.
    const std::uint32_t literal = lone & ((lone << 1) | (lone >> 1));
    if (literal != 0 && cells != padded) {
      std::memcpy(padded, row.data(), series::kCells);
      std::memset(padded + series::kCells, 0, kPaddedCells - series::kCells);
      cells = padded;
    }
    // Each piece ends where the next begins; a mark behind the last cell ends the last one.
    std::uint32_t pieces =
        (starts & ~literal) | (literal & ~(literal << 1)) | (std::uint32_t{1} << count);
    constexpr int kShortCopy = 16;
    for (int at = 0; at != static_cast<int>(count);) {
      pieces &= pieces - 1;
      const int next = first_set(pieces);
      const int length = next - at;
      if ((literal >> at) & 1) {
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
  }
  std::memcpy(end, kRowEnd.data(), kRowEnd.size());
  end += kRowEnd.size();
  return static_cast<std::size_t>(end - out);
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
