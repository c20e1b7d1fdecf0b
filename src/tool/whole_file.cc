// Reading a whole file, for the commands and for what the page's editor shares with them.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tool/commands.h"

namespace krsx::tool {

Result<std::string> read_whole_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Error{std::strerror(errno)};
  std::ostringstream bytes;
  bytes << file.rdbuf();
  if (file.bad()) return Error{"read error"};
  return bytes.str();
}

}  // namespace krsx::tool
