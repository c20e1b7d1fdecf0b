#include "console/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace krsx {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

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

// One iconv conversion, opened once and used for many texts.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> operator()(std::string_view input) {
    if (!ok()) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    std::string out(input.size() * 4 + 8, '\0');
    char* in_ptr = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    std::size_t done = iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
    if (done == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
    out.resize(out.size() - out_left);
    return out;
  }

 private:
  iconv_t cd_;
};

// UTF-8 of the two-byte CP932 characters, each converted when it is first asked for: building
// all of them at start took as long as a whole short run. The table is plain zeroed memory
// ("not yet converted"), so the pages of characters never shown are never touched. It is
// filled without a lock: the programs convert text on one thread only.
namespace two_byte {

constexpr int kFirstTrail = 0x40;
constexpr int kLastTrail = 0xFC;
constexpr int kTrails = kLastTrail - kFirstTrail + 1;
constexpr int kLowLeads = 0x9F - 0x81 + 1;
constexpr int kLeads = kLowLeads + (0xFC - 0xE0 + 1);

enum class State : std::uint8_t { unknown, none, known };
struct Entry {
  State state;
  std::uint8_t size;
  char utf8[4];  // a CP932 character lies in the basic plane: three bytes at most
};
Entry entries[kLeads * kTrails];

void fill(Entry& entry, std::uint8_t lead, std::uint8_t trail) {
  static Converter to_utf8("UTF-8", "CP932");
  entry.state = State::none;
  std::optional<std::string> utf8;
  if (lead == 0x81 && trail == 0x60) {
    utf8 = "\xE3\x80\x9C";  // show the wave dash as the wave dash
  } else {
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    utf8 = to_utf8(std::string_view(pair, 2));
  }
  if (!utf8 || utf8->size() > sizeof entry.utf8) return;
  utf8->copy(entry.utf8, utf8->size());
  entry.size = static_cast<std::uint8_t>(utf8->size());
  entry.state = State::known;
}

// nullopt when the pair is no character.
std::optional<std::string_view> find(std::uint8_t lead, std::uint8_t trail) {
  if (!is_sjis_lead(lead) || trail < kFirstTrail || trail > kLastTrail || trail == 0x7F) {
    return std::nullopt;
  }
  int row = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + kLowLeads;
  Entry& entry = entries[row * kTrails + (trail - kFirstTrail)];
  if (entry.state == State::unknown) fill(entry, lead, trail);
  if (entry.state == State::none) return std::nullopt;
  return std::string_view(entry.utf8, entry.size);
}

}  // namespace two_byte

void append_code_point(std::string& out, std::uint32_t cp) {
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
}

}  // namespace

bool is_sjis_lead(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool is_halfwidth_katakana(std::uint8_t byte) { return byte >= 0xA1 && byte <= 0xDF; }

std::optional<std::string> utf8_to_sjis(std::string_view utf8) {
  static Converter to_sjis("CP932", "UTF-8");
  return to_sjis(substitute_for_cp932(utf8));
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
      append_code_point(out, 0xFF61 + (byte - 0xA1));
      return out;
    }
    return std::nullopt;
  }
  if (one_char.size() != 2) return std::nullopt;
  auto found = two_byte::find(static_cast<std::uint8_t>(one_char[0]),
                              static_cast<std::uint8_t>(one_char[1]));
  if (!found) return std::nullopt;
  return std::string(*found);
}

std::string sjis_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::size_t size = is_sjis_lead(static_cast<std::uint8_t>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
    auto utf8 = sjis_char_to_utf8(bytes.substr(i, size));
    out += utf8 ? *utf8 : std::string(kReplacement);
    i += size - 1;
  }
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
