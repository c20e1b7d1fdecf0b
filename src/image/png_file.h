// PNG files of RGB images through libpng. Errors come back as values whose message names the
// file and the cause; nothing here throws.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "image/image.h"

namespace krsx {

// Writes an 8-bit RGB PNG; an existing file is replaced.
Result<void> write_png(const std::string& path, const Image& image);
// Reads any PNG libpng understands, converted to 8-bit RGB (alpha dropped onto black).
Result<Image> read_png(const std::string& path);

// The same in memory, for callers that send or compare the encoded bytes.
Result<std::string> encode_png(const Image& image);
Result<Image> decode_png(std::string_view bytes);

}  // namespace krsx
