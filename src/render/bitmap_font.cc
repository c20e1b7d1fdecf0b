#include "render/bitmap_font.h"
#include "base/index.h"

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace krsx {
namespace {

const char* const kStandardPaths[] = {
    "/usr/share/unifont/unifont_jp.hex",
    "/usr/local/share/unifont/unifont_jp.hex",
};

std::optional<unsigned> hex_value(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else
      return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

// "0041:0000000018242442427E424242420000" -> code point and glyph.
std::optional<std::pair<char32_t, Glyph>> parse_line(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto code = hex_value(line.substr(0, colon));
  std::string_view bits = line.substr(colon + 1);
  if (!code || (bits.size() != 32 && bits.size() != 64)) return std::nullopt;
  Glyph glyph;
  glyph.width = bits.size() == 32 ? 8 : 16;
  std::size_t per_row = as_index(glyph.width / 4);
  for (std::size_t row = 0; row < glyph.rows.size(); ++row) {
    auto value = hex_value(bits.substr(row * per_row, per_row));
    if (!value) return std::nullopt;
    glyph.rows[row] = static_cast<std::uint16_t>(glyph.width == 8 ? *value << 8 : *value);
  }
  return std::make_pair(static_cast<char32_t>(*code), glyph);
}

struct Standard {
  BitmapFont font;
  std::string path;
};

const Standard& load_standard() {
  static const Standard standard = [] {
    for (const char* path : kStandardPaths) {
      BitmapFont font = BitmapFont::from_hex_file(path);
      if (font.size() > 0) return Standard{std::move(font), path};
    }
    return Standard{};
  }();
  return standard;
}

}  // namespace

// The text read in blocks and cut into lines as std::getline would cut it, which takes a
// character at a time: built to WebAssembly, each of those calls would go out through
// JavaScript, a million of them for the font the page reads at its start.
BitmapFont BitmapFont::from_hex(std::istream& in) {
  constexpr std::size_t kBlock = 64 * 1024;
  std::string text;
  std::string block(kBlock, '\0');
  while (in.read(block.data(), kBlock) || in.gcount() > 0)
    text.append(block.data(), static_cast<std::size_t>(in.gcount()));
  BitmapFont font;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (auto parsed = parse_line(rest.substr(0, end))) font.glyphs_[parsed->first] = parsed->second;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return font;
}

BitmapFont BitmapFont::from_hex_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  return from_hex(in);
}

const BitmapFont& BitmapFont::standard() { return load_standard().font; }

const std::string& BitmapFont::standard_path() { return load_standard().path; }

const Glyph* BitmapFont::find(char32_t code_point) const {
  auto it = glyphs_.find(code_point);
  return it == glyphs_.end() ? nullptr : &it->second;
}

}  // namespace krsx
