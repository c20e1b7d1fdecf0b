// Runs a built program as a user would from a shell: in a given folder, with bytes on standard
// input through a pipe, and collects what it printed and how it ended.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace krsx::test {

struct RunResult {
  int status = -1;       // exit status, or 128 + signal number when killed by a signal
  std::string out;       // standard output
  std::string err;       // standard error
};

// stdin_bytes are written to the program's standard input, which is then closed.
RunResult run_in(const std::filesystem::path& directory, const std::string& program,
                 const std::string& stdin_bytes, const std::vector<std::string>& args = {});

// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
// Names of the regular files in a folder, sorted.
std::vector<std::string> file_names(const std::filesystem::path& directory);

}  // namespace krsx::test
