/*
 * Builds the text byte by byte; going through unsigned char keeps a high byte positive, so 0xff
 * prints as \xff.
 */
#include "formats/printable.h"

#include <cstdio>

namespace krsx {

std::string printable(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127 && byte != '\\') {
      text += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      text += escaped;
    }
  }
  return text;
}

}  // namespace krsx
