/*
 * Converts between Image and PNG through libpng's simplified API, reached by function pointers
 * looked up at run time. Each public function first asks png_api() for the table and returns its
 * error if there is none, then holds the libpng state in an ImageControl, which frees it on every
 * way out. Both readers begin the read themselves and share finish_read(), where the size limit is
 * checked before pixels are allocated.
 */
#include "image/png_file.h"

#include <dlfcn.h>
#include <png.h>

#include <cstring>
#include <string>

namespace krsx {
namespace {

// libpng is loaded when the first picture is read or written, not linked: the two programs
// draw a picture only for kitty graphics and screenshots, and a run that draws none should not
// pay for loading libpng and zlib. The header gives the functions' types.
constexpr const char* kPngLibrary = "libpng16.so.16";

// In a table that png_api() hands out, no pointer is null: one failed lookup makes the whole
// result an error.
struct PngApi {
  decltype(&png_image_free) image_free = nullptr;
  decltype(&png_image_write_to_file) write_to_file = nullptr;
  decltype(&png_image_write_to_memory) write_to_memory = nullptr;
  decltype(&png_image_begin_read_from_file) begin_read_from_file = nullptr;
  decltype(&png_image_begin_read_from_memory) begin_read_from_memory = nullptr;
  decltype(&png_image_finish_read) finish_read = nullptr;
};

template <typename Function>
bool take(void* library, const char* name, Function& into) {
  into = reinterpret_cast<Function>(dlsym(library, name));
  return into != nullptr;
}

// The table, or the reason it cannot be had; a library once opened stays loaded.
const Result<PngApi>& png_api() {
  // Initialised once, at the first call. A failure is kept as well, so later calls return the same
  // error without trying to load again.
  static const Result<PngApi> api = []() -> Result<PngApi> {
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a picture;
    // RTLD_LOCAL keeps libpng's names out of the lookups of libraries loaded later.
    void* library = dlopen(kPngLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) return Error{std::string("cannot load ") + kPngLibrary + ": " + dlerror()};
    PngApi loaded;
    if (take(library, "png_image_free", loaded.image_free) &&
        take(library, "png_image_write_to_file", loaded.write_to_file) &&
        take(library, "png_image_write_to_memory", loaded.write_to_memory) &&
        take(library, "png_image_begin_read_from_file", loaded.begin_read_from_file) &&
        take(library, "png_image_begin_read_from_memory", loaded.begin_read_from_memory) &&
        take(library, "png_image_finish_read", loaded.finish_read))
      return loaded;
    return Error{std::string("cannot load ") + kPngLibrary + ": a function is missing"};
  }();
  return api;
}

// A damaged or hostile header must not make us allocate gigabytes.
constexpr png_uint_32 kMaxSide = 16384;

// libpng wants the structure zeroed and its version set before the first call. Pass this by
// reference: a copy would free the same libpng state a second time.
struct ImageControl {
  png_image image;
  const PngApi& png;
  explicit ImageControl(const PngApi& api) : png(api) {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~ImageControl() { png.image_free(&image); }
};

// Callers rule out sizes of zero or less first, since a negative one would turn into a huge
// unsigned value. PNG_FORMAT_RGB is three bytes per pixel in the order Image keeps them.
void describe_rgb(png_image& control, const Image& image) {
  control.width = static_cast<png_uint_32>(image.width());
  control.height = static_cast<png_uint_32>(image.height());
  control.format = PNG_FORMAT_RGB;
}

std::string cause(const png_image& control) {
  // libpng leaves its message in a fixed array inside the structure, so an empty one is recognised
  // by its first character.
  return control.message[0] ? control.message : "unknown PNG error";
}

}  // namespace

Result<void> write_png(const std::string& path, const Image& image) {
  if (image.width() <= 0 || image.height() <= 0)
    return Error{path + ": cannot write an empty image"};
  if (!png_api()) return Error{path + ": " + png_api().error().message};
  ImageControl control(*png_api());
  describe_rgb(control.image, image);
  // The first 0 says the samples are 8-bit already, the second that rows follow one another
  // without padding; the null pointer stands for no colour map.
  if (!control.png.write_to_file(&control.image, path.c_str(), 0, image.bytes().data(), 0, nullptr))
    return Error{path + ": " + cause(control.image)};
  return {};
}

Result<std::string> encode_png(const Image& image) {
  if (image.width() <= 0 || image.height() <= 0) return Error{"cannot encode an empty image"};
  if (!png_api()) return Error{png_api().error().message};
  ImageControl control(*png_api());
  describe_rgb(control.image, image);
  png_alloc_size_t size = 0;
  // With a null buffer libpng only works out the size needed; the second call writes the bytes and
  // sets size to the count written, to which the string is then trimmed.
  if (!control.png.write_to_memory(&control.image, nullptr, &size, 0, image.bytes().data(), 0,
                                   nullptr))
    return Error{cause(control.image)};
  std::string out(size, '\0');
  if (!control.png.write_to_memory(&control.image, out.data(), &size, 0, image.bytes().data(), 0,
                                   nullptr))
    return Error{cause(control.image)};
  out.resize(size);
  return out;
}

namespace {

// Finishes a read begun from a file or from memory; name goes into the messages.
Result<Image> finish_read(ImageControl& reading, const std::string& name) {
  png_image& control = reading.image;
  // Beginning the read has filled in width and height from the file's header, so the check costs
  // no pixel memory. It also keeps both casts to int below in range.
  if (control.width > kMaxSide || control.height > kMaxSide)
    return Error{name + ": image too large (" + std::to_string(control.width) + "x" +
                 std::to_string(control.height) + ")"};
  // The output format has to be set between beginning and finishing the read. As it has no alpha
  // channel, libpng blends transparent pixels onto the background passed below.
  control.format = PNG_FORMAT_RGB;
  Image image(static_cast<int>(control.width), static_cast<int>(control.height));
  png_color black{0, 0, 0};
  if (!reading.png.finish_read(&control, &black, image.bytes().data(), 0, nullptr))
    return Error{name + ": " + cause(control)};
  return image;
}

}  // namespace

Result<Image> read_png(const std::string& path) {
  if (!png_api()) return Error{path + ": " + png_api().error().message};
  ImageControl control(*png_api());
  if (!control.png.begin_read_from_file(&control.image, path.c_str()))
    return Error{path + ": " + cause(control.image)};
  return finish_read(control, path);
}

Result<Image> decode_png(std::string_view bytes) {
  if (!png_api()) return Error{"PNG data: " + png_api().error().message};
  ImageControl control(*png_api());
  // libpng reads from the caller's bytes without copying them, so they must last until
  // finish_read() returns, as they do within this call.
  if (!control.png.begin_read_from_memory(&control.image, bytes.data(), bytes.size()))
    return Error{"PNG data: " + cause(control.image)};
  return finish_read(control, "PNG data");
}

}  // namespace krsx
