/*
 * Turns a name into the 11 padded bytes of a directory entry and back. A name is split at its
 * first dot, its parts are checked one by one, then folded and padded; the way back trims the
 * blanks and puts the dot in again. Checking and folding go by characters, not bytes, since a
 * second byte can have the code of a letter or of a refused sign.
 */
#include "disk/short_names.h"

#include <cstdint>

#include "console/sjis.h"

namespace krsx::disk {
namespace {

constexpr std::size_t kBaseBytes = 8;
constexpr std::size_t kExtensionBytes = 3;
constexpr char kDeletedMark = '\xE5';
constexpr char kStoredE5 = '\x05';
// The dot is among them: A.B.C is split at its first dot, and the one left in "B.C" is refused
// here.
constexpr std::string_view kRefused = "\"*+,./:;<=>?[\\]| ";

bool is_trail(std::uint8_t byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

// Why the part (base or extension) cannot be one, or "".
std::string part_fault(std::string_view part) {
  for (std::size_t at = 0; at < part.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(part[at]);
    if (is_sjis_lead(byte)) {
      if (at + 1 >= part.size() || !is_trail(static_cast<std::uint8_t>(part[at + 1])))
        return "holds a broken two-byte character";
      // The second byte may be 0x5C, the code of the refused backslash, so it must not be looked
      // at as a character of its own.
      ++at;
    } else if (byte < 0x20 || byte == 0x7F) {
      return "holds a control character";
    } else if (kRefused.find(part[at]) != std::string_view::npos) {
      return std::string("holds the character '") + part[at] + "'";
    }
  }
  return "";
}

std::string trimmed(std::string_view bytes) {
  const std::size_t end = bytes.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1));
}

}  // namespace

std::string fold_case(std::string_view sjis_name) {
  std::string folded(sjis_name);
  for (std::size_t at = 0; at < folded.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(folded[at]);
    if (is_sjis_lead(byte)) {
      ++at;  // the second byte stays as it is
    } else if (byte >= 'a' && byte <= 'z') {
      folded[at] = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return folded;
}

Result<std::string> entry_name(std::string_view sjis_name) {
  if (sjis_name.empty()) return Error{"the name is empty"};
  if (sjis_name == "." || sjis_name == "..") return Error{"is no file name"};
  const std::size_t dot = sjis_name.find('.');
  // Without a dot find() gives npos, and substr() then takes the whole name.
  const std::string_view base = sjis_name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : sjis_name.substr(dot + 1);
  if (base.empty()) return Error{"has nothing before the dot"};
  // Bytes are counted, not characters: seven letters and one two-byte character make nine.
  if (base.size() > kBaseBytes) return Error{"has more than 8 bytes before the dot"};
  if (extension.size() > kExtensionBytes) return Error{"has more than 3 bytes after the dot"};
  if (dot != std::string_view::npos && extension.empty()) return Error{"ends with a dot"};
  for (std::string_view part : {base, extension}) {
    const std::string fault = part_fault(part);
    if (!fault.empty()) return Error{fault};
  }
  std::string bytes = fold_case(base);
  // "A.B" becomes A, seven blanks, B and two blanks. The base has to be padded before the
  // extension is added, or the extension would not start at byte 8.
  bytes.resize(kBaseBytes, ' ');
  bytes += fold_case(extension);
  bytes.resize(kShortNameBytes, ' ');
  // Comes after folding and padding, on the finished bytes; shown_name() turns the mark back.
  if (bytes[0] == kDeletedMark) bytes[0] = kStoredE5;
  return bytes;
}

std::string shown_name(std::string_view entry_bytes) {
  std::string base = trimmed(entry_bytes.substr(0, kBaseBytes));
  if (!base.empty() && base[0] == kStoredE5) base[0] = kDeletedMark;
  const std::string extension = trimmed(entry_bytes.substr(kBaseBytes, kExtensionBytes));
  return extension.empty() ? base : base + "." + extension;
}

}  // namespace krsx::disk
