/*
 * Sends bytes until none are left or a write fails for good; once broken, the writer returns from
 * later calls without writing.
 */
#include "terminal/fd_writer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace krsx {

void FdWriter::write_all(std::string_view bytes) {
  while (!bytes.empty() && !broken_) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The write is tried again after at most a second, whatever poll returned.
      pollfd wait{fd_, POLLOUT, 0};
      ::poll(&wait, 1, 1000);
    } else {
      broken_ = true;
      error_ = n < 0 ? errno : ENOSPC;
    }
  }
}

}  // namespace krsx
