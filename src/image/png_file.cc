#include "image/png_file.h"

#include <png.h>

#include <cstring>
#include <string>

namespace krsx {
namespace {

// A damaged or hostile header must not make us allocate gigabytes.
constexpr png_uint_32 kMaxSide = 16384;

struct ImageControl {
  png_image image;
  ImageControl() {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~ImageControl() { png_image_free(&image); }
};

void describe_rgb(png_image& control, const Image& image) {
  control.width = static_cast<png_uint_32>(image.width());
  control.height = static_cast<png_uint_32>(image.height());
  control.format = PNG_FORMAT_RGB;
}

std::string cause(const png_image& control) {
  return control.message[0] ? control.message : "unknown PNG error";
}

}  // namespace

Result<void> write_png(const std::string& path, const Image& image) {
  if (image.width() <= 0 || image.height() <= 0) return Error{path + ": cannot write an empty image"};
  ImageControl control;
  describe_rgb(control.image, image);
  if (!png_image_write_to_file(&control.image, path.c_str(), 0, image.bytes().data(), 0, nullptr))
    return Error{path + ": " + cause(control.image)};
  return {};
}

Result<std::string> encode_png(const Image& image) {
  if (image.width() <= 0 || image.height() <= 0) return Error{"cannot encode an empty image"};
  ImageControl control;
  describe_rgb(control.image, image);
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&control.image, nullptr, &size, 0, image.bytes().data(), 0,
                                 nullptr))
    return Error{cause(control.image)};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&control.image, out.data(), &size, 0, image.bytes().data(), 0,
                                 nullptr))
    return Error{cause(control.image)};
  out.resize(size);
  return out;
}

namespace {

// Finishes a read begun from a file or from memory; name goes into the messages.
Result<Image> finish_read(png_image& control, const std::string& name) {
  if (control.width > kMaxSide || control.height > kMaxSide)
    return Error{name + ": image too large (" + std::to_string(control.width) + "x" +
                    std::to_string(control.height) + ")"};
  control.format = PNG_FORMAT_RGB;
  Image image(static_cast<int>(control.width), static_cast<int>(control.height));
  png_color black{0, 0, 0};
  if (!png_image_finish_read(&control, &black, image.bytes().data(), 0, nullptr))
    return Error{name + ": " + cause(control)};
  return image;
}

}  // namespace

Result<Image> read_png(const std::string& path) {
  ImageControl control;
  if (!png_image_begin_read_from_file(&control.image, path.c_str()))
    return Error{path + ": " + cause(control.image)};
  return finish_read(control.image, path);
}

Result<Image> decode_png(std::string_view bytes) {
  ImageControl control;
  if (!png_image_begin_read_from_memory(&control.image, bytes.data(), bytes.size()))
    return Error{"PNG data: " + cause(control.image)};
  return finish_read(control.image, "PNG data");
}

}  // namespace krsx
