#include "console/sjis.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "console/utf8_split.h"

namespace krsx {
namespace {

constexpr std::uint32_t kReplacementCodePoint = 0xFFFD;  // for a byte or pair that is none

// Characters whose usual Unicode form differs from the one the CP932 tables use.
struct Substitute {
  std::string_view usual;
  std::string_view cp932;
};
constexpr Substitute kToCp932[] = {
    {"\xE3\x80\x9C", "\xEF\xBD\x9E"},  // U+301C WAVE DASH -> U+FF5E
    {"\xE2\x80\x96", "\xE2\x88\xA5"},  // U+2016 -> U+2225
    {"\xE2\x88\x92", "\xEF\xBC\x8D"},  // U+2212 MINUS -> U+FF0D
    {"\xC2\xA2", "\xEF\xBF\xA0"},      // cent
    {"\xC2\xA3", "\xEF\xBF\xA1"},      // pound
    {"\xC2\xAC", "\xEF\xBF\xA2"},      // not
    {"\xE2\x80\x94", "\xE2\x80\x95"},  // em dash -> horizontal bar
};

std::string substitute_for_cp932(std::string_view utf8) {
  std::string out(utf8);
  for (const auto& s : kToCp932) {
    for (std::size_t at = out.find(s.usual); at != std::string::npos; at = out.find(s.usual, at))
      out.replace(at, s.usual.size(), s.cp932), at += s.cp932.size();
  }
  return out;
}

#include "console/cp932_table.inc"

constexpr int kFirstTrail = 0x40;
constexpr int kLastTrail = 0xFC;
constexpr int kTrails = kLastTrail - kFirstTrail + 1;
constexpr int kLowLeads = 0x9F - 0x81 + 1;
constexpr int kLeads = kLowLeads + (0xFC - 0xE0 + 1);
static_assert(std::size(kTwoByteCodePoints) == kLeads * kTrails);

// The code point of a two-byte character; 0 when the pair is none.
std::uint16_t two_byte_code_point(std::uint8_t lead, std::uint8_t trail) {
  if (!is_sjis_lead(lead) || trail < kFirstTrail || trail > kLastTrail) return 0;
  int row = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + kLowLeads;
  return kTwoByteCodePoints[row * kTrails + (trail - kFirstTrail)];
}

// The CP932 code of a code point (one byte when below 0x100); nullopt when it has none.
std::optional<std::uint16_t> cp932_code(std::uint32_t code_point) {
  const Cp932Code* end = std::end(kCp932Codes);
  const Cp932Code* found = std::lower_bound(
      std::begin(kCp932Codes), end, code_point,
      [](const Cp932Code& entry, std::uint32_t wanted) { return entry.code_point < wanted; });
  if (found == end || found->code_point != code_point) return std::nullopt;
  return found->code;
}

}  // namespace

bool is_sjis_lead(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool is_halfwidth_katakana(std::uint8_t byte) { return byte >= 0xA1 && byte <= 0xDF; }

std::optional<std::string> utf8_to_sjis(std::string_view utf8) {
  const std::string usual = substitute_for_cp932(utf8);
  std::string_view rest = usual;
  std::string out;
  out.reserve(rest.size());
  while (!rest.empty()) {
    const std::size_t length = utf8_sequence_length(rest);
    if (length == 0) return std::nullopt;
    auto code = cp932_code(utf8_code_point(rest.substr(0, length)));
    if (!code) return std::nullopt;
    if (*code >= 0x100) out += static_cast<char>(*code >> 8);
    out += static_cast<char>(*code & 0xFF);
    rest.remove_prefix(length);
  }
  return out;
}

std::string sjis(std::string_view utf8) {
  auto bytes = utf8_to_sjis(utf8);
  if (!bytes) {
    std::fprintf(stderr, "no Shift-JIS form for the text \"%.*s\"\n", static_cast<int>(utf8.size()),
                 utf8.data());
    std::abort();
  }
  return *bytes;
}

std::optional<std::string> sjis_char_to_utf8(std::string_view one_char) {
  if (one_char.size() == 1) {
    auto byte = static_cast<std::uint8_t>(one_char[0]);
    if (byte < 0x80) return std::string(one_char);
    if (is_halfwidth_katakana(byte)) {
      std::string out;
      out = utf8_of(static_cast<char32_t>(0xFF61 + (byte - 0xA1)));
      return out;
    }
    return std::nullopt;
  }
  if (one_char.size() != 2) return std::nullopt;
  std::uint16_t code_point = two_byte_code_point(static_cast<std::uint8_t>(one_char[0]),
                                                 static_cast<std::uint8_t>(one_char[1]));
  if (code_point == 0) return std::nullopt;
  return utf8_of(code_point);
}

namespace {

// The UTF-8 form of a code point below 0x10000, written at `to`; the end of it.
char* put_utf8(std::uint32_t code_point, char* to) {
  if (code_point < 0x80) {
    *to++ = static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *to++ = static_cast<char>(0xC0 | code_point >> 6);
    *to++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *to++ = static_cast<char>(0xE0 | code_point >> 12);
    *to++ = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    *to++ = static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return to;
}

}  // namespace

// Written in place, as sjis_char_to_utf8 would give each character: every character of one or
// two bytes takes three bytes at most. Nothing in the loop can throw: the page's screen text and
// captions convert every row this way, and built to WebAssembly each call in it that might throw
// would go out through JavaScript.
std::string sjis_to_utf8(std::string_view bytes) {
  std::string out(bytes.size() * 3, '\0');
  char* end = out.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (is_sjis_lead(byte) && i + 1 < bytes.size()) {
      const std::uint16_t code_point =
          two_byte_code_point(byte, static_cast<std::uint8_t>(bytes[i + 1]));
      end = put_utf8(code_point == 0 ? kReplacementCodePoint : code_point, end);
      ++i;
    } else if (byte < 0x80) {
      *end++ = static_cast<char>(byte);
    } else if (is_halfwidth_katakana(byte)) {
      end = put_utf8(0xFF61u + (byte - 0xA1u), end);
    } else {
      end = put_utf8(kReplacementCodePoint, end);
    }
  }
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

int display_width(std::string_view bytes) {
  int width = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (is_sjis_lead(static_cast<std::uint8_t>(bytes[i])) && i + 1 < bytes.size()) {
      width += 2;
      ++i;
    } else {
      width += 1;
    }
  }
  return width;
}

}  // namespace krsx
