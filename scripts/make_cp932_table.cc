// Writes src/console/cp932_table.inc, the project's own CP932 conversion table, from the C
// library's iconv CP932 conversion (glibc's). Run once where glibc is the C library:
//   g++ -std=c++20 -O2 -o make_cp932_table scripts/make_cp932_table.cc
//   ./make_cp932_table > src/console/cp932_table.inc
// The table is checked in, so that no build depends on the system's conversion modules (the
// page's C library has no CP932); console/sjis_test.cc checks it against iconv where iconv has
// CP932.
//
// Two tables: the code point of every two-byte character (0 where the pair is none), lead
// bytes 0x81 to 0x9F and 0xE0 to 0xFC by trail bytes 0x40 to 0xFC; and, sorted by code point,
// the CP932 code of every code point of the basic plane that iconv converts (one byte when below
// 0x100). 0x81 0x60 reads as U+301C WAVE DASH, the character the old screen showed there.
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<std::string> convert(iconv_t cd, const std::string& input) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char out[16];
  char* in_ptr = const_cast<char*>(input.data());
  char* out_ptr = out;
  std::size_t in_left = input.size(), out_left = sizeof out;
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
      in_left != 0)
    return std::nullopt;
  return std::string(out, sizeof out - out_left);
}

std::uint32_t decode_utf8(const std::string& s) {
  auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i]));
  };
  if (s.size() == 1) return b(0);
  if (s.size() == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if (s.size() == 3) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  std::fprintf(stderr, "a conversion outside the basic plane\n");
  std::exit(1);
}

std::string encode_utf8(std::uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace

int main() {
  iconv_t to_utf8 = iconv_open("UTF-8", "CP932");
  iconv_t to_cp932 = iconv_open("CP932", "UTF-8");
  if (to_utf8 == reinterpret_cast<iconv_t>(-1) || to_cp932 == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "this C library's iconv has no CP932\n");
    return 1;
  }
  std::printf("// Made by scripts/make_cp932_table.cc from glibc's iconv CP932; do not edit.\n");
  std::printf(
      "// Code points of the two-byte characters: lead 0x81-0x9F, 0xE0-0xFC by trail 0x40-0xFC.\n");
  std::printf("constexpr std::uint16_t kTwoByteCodePoints[] = {\n");
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead > 0x9F && lead < 0xE0) continue;
    std::printf("// lead 0x%02X\n", lead);
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      std::uint32_t cp = 0;
      if (lead == 0x81 && trail == 0x60) {
        cp = 0x301C;
      } else if (trail != 0x7F) {
        std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
        if (auto utf8 = convert(to_utf8, pair)) cp = decode_utf8(*utf8);
      }
      std::printf("0x%04X,%s", cp, (trail - 0x40) % 12 == 11 || trail == 0xFC ? "\n" : "");
    }
  }
  std::printf("};\n\n");
  std::printf("// CP932 codes of the code points that convert, by code point.\n");
  std::printf("struct Cp932Code { std::uint16_t code_point; std::uint16_t code; };\n");
  std::printf("constexpr Cp932Code kCp932Codes[] = {\n");
  int column = 0;
  for (std::uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    auto bytes = convert(to_cp932, encode_utf8(cp));
    if (!bytes || bytes->empty() || bytes->size() > 2) continue;
    unsigned code = static_cast<unsigned char>((*bytes)[0]);
    if (bytes->size() == 2) code = code << 8 | static_cast<unsigned char>((*bytes)[1]);
    std::printf("{0x%04X,0x%04X},%s", cp, code, ++column % 6 == 0 ? "\n" : "");
  }
  std::printf("\n};\n");
  iconv_close(to_utf8);
  iconv_close(to_cp932);
  return 0;
}
