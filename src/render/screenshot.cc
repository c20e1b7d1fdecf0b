/*
 * Names a screenshot by scanning the folder for the highest number in use, then writes the encoded
 * PNG under the next one. The scan is just a first guess: the exclusive open in write_new_file
 * decides whether a name is free, and write_screenshot moves on to the next number when it is not.
 * Failures come back as an Error, with the path in it when the file could not be written.
 */
#include "render/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace krsx {
namespace {

constexpr std::string_view kPrefix = "KRSXSHOT-";
constexpr std::string_view kSuffix = ".png";

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The number of a screenshot name, matched without regard to case as the file table does; -1
// for any other name.
long screenshot_number(std::string_view name) {
  // At least one character must remain between prefix and suffix, so "KRSXSHOT-.png" is refused;
  // the test also keeps the substr calls below in range.
  if (name.size() <= kPrefix.size() + kSuffix.size()) return -1;
  if (!same_letters(name.substr(0, kPrefix.size()), kPrefix)) return -1;
  if (!same_letters(name.substr(name.size() - kSuffix.size()), kSuffix)) return -1;
  std::string_view digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  // Nine digits stay below 2^31, so number fits even a 32-bit long, with room for the increments
  // that follow.
  if (digits.size() > 9) return -1;
  long number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::string name_for(long number) {
  std::string digits = std::to_string(number);
  // 7 becomes "007", while 1000 stays as it is.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return std::string(kPrefix) + digits + std::string(kSuffix);
}

long highest_number(const std::filesystem::path& folder) {
  // Starting at 0 hides the -1 of other names, and an empty folder or one that cannot be opened
  // leads to number 1.
  long highest = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    highest = std::max(highest, screenshot_number(entry.path().filename().string()));
  }
  return highest;
}

// O_EXCL: a name taken since the folder was read is not overwritten.
bool write_new_file(const std::filesystem::path& path, const std::string& bytes, int& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errno;
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal before any byte was written is no failure; a short write is continued from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // errno is saved before close and unlink, which may change it.
      error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(path.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so the file is removed then too.
  if (::close(fd) != 0) {
    error = errno;
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string next_screenshot_name(const std::filesystem::path& folder) {
  return name_for(highest_number(folder) + 1);
}

Result<std::filesystem::path> write_screenshot(const std::filesystem::path& folder,
                                               const Image& image) {
  // Encoding comes first, so an image that cannot be encoded leaves no file behind.
  auto encoded = encode_png(image);
  if (!encoded) return encoded.error();
  const std::string& bytes = *encoded;
  long number = highest_number(folder) + 1;
  for (int attempt = 0; attempt < 100; ++attempt, ++number) {
    std::filesystem::path path = folder / name_for(number);
    int error = 0;
    if (write_new_file(path, bytes, error)) return path;
    // A taken name alone is worth another try; other errors would meet the next number as well.
    if (error != EEXIST) return Error{path.string() + ": " + std::strerror(error)};
  }
  return Error{(folder / name_for(number)).string() + ": no free screenshot name"};
}

Result<std::filesystem::path> write_screenshot(const std::filesystem::path& folder,
                                               const TextPlane& text, const GraphicsPlane& graphics,
                                               const ScreenRenderer& renderer) {
  return write_screenshot(folder, renderer.render(text, graphics));
}

}  // namespace krsx
