// PNG files of RGB images through libpng. Errors come back as values whose message names the
// file and the cause; nothing here throws.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "image/image.h"

namespace krsx {

struct PngError {
  std::string message;
};

// Writes an 8-bit RGB PNG; an existing file is replaced. An empty message means success.
PngError write_png(const std::string& path, const Image& image);
// Reads any PNG libpng understands, converted to 8-bit RGB (alpha dropped onto black).
std::variant<Image, PngError> read_png(const std::string& path);

// The same in memory, for callers that send or compare the encoded bytes.
std::variant<std::string, PngError> encode_png(const Image& image);
std::variant<Image, PngError> decode_png(std::string_view bytes);

}  // namespace krsx
