// What was written into a pipe a test made, read once the writing is over.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <string>

namespace krsx::test {

// Closes the pipe's writing end (fds[1]), reads all there is from its reading end (fds[0]) and
// closes that too.
inline std::string written_to_pipe(int fds[2]) {
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  return out;
}

}  // namespace krsx::test
