/*
 * Turns an error number into text by searching a fixed table from front to back, and asks strerror
 * only for a number the table lacks.
 */
#include "console/error_text.h"

#include <cerrno>
#include <cstring>

namespace krsx {
namespace {

struct Wording {
  int error;
  const char* text;
};

// Keyed by the errno names because their numbers differ between systems. No error is listed twice,
// so the order does not matter. A changed text must still match glibc's letter for letter, or the
// tests fail there.
constexpr Wording kWordings[] = {
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EINTR, "Interrupted system call"},
    {EIO, "Input/output error"},
    {ENXIO, "No such device or address"},
    {EBADF, "Bad file descriptor"},
    {EAGAIN, "Resource temporarily unavailable"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EBUSY, "Device or resource busy"},
    {EEXIST, "File exists"},
    {ENODEV, "No such device"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {ENFILE, "Too many open files in system"},
    {EMFILE, "Too many open files"},
    {ETXTBSY, "Text file busy"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device"},
    {ESPIPE, "Illegal seek"},
    {EROFS, "Read-only file system"},
    {ENAMETOOLONG, "File name too long"},
    {ELOOP, "Too many levels of symbolic links"},
    {EOVERFLOW, "Value too large for defined data type"},
    {EDQUOT, "Disk quota exceeded"},
    {ESTALE, "Stale file handle"},
};

}  // namespace

std::string error_text(int error) {
  for (const Wording& wording : kWordings) {
    if (wording.error == error) return wording.text;
  }
  // The library may reuse its buffer at the next call; the returned string holds a copy.
  return std::strerror(error);
}

}  // namespace krsx
