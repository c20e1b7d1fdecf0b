// Runs a built program as a user would from a shell: in a given folder, with bytes on standard
// input through a pipe, and collects what it printed and how it ended.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace krsx::test {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number when killed by a signal
  std::string out;  // standard output
  std::string err;  // standard error
};

// The answers as a person types them, each followed by Enter: a program's standard input.
std::string answer_lines(const std::vector<std::string>& answers);
// What a program printed, line by line, without the line ends.
std::vector<std::string> lines_of(const std::string& text);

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

// How a run is set up beyond its standard input, for the fault tests. The limits and mounts
// apply to the program alone: they are set in the child between fork and exec.
struct RunOptions {
  std::vector<std::string> args;
  // RLIMIT_FSIZE in bytes: a write past it fails (EFBIG) as on a full disk.
  long long file_size_limit = -1;
  // RLIMIT_AS in bytes: the most memory the program may map.
  long long address_space_limit = -1;
  // The folder is bind-mounted read-only over itself in a private mount namespace, so that even
  // root cannot write there (see private_mounts_work()).
  bool read_only_folder = false;
  // Files of the folder bind-mounted onto themselves in a private mount namespace: they can be
  // opened, read and written, but deleting one fails (EBUSY), as an undeletable file would.
  std::vector<std::string> undeletable_files;
  // Files of the folder bind-mounted read-only onto themselves: they can be read, not written.
  std::vector<std::string> read_only_files;
  // Standard input stays open (a person who has not typed the next answer yet) until standard
  // output holds signal_after_output; then signal_number is sent. The input is closed once the
  // signal is sent, or at once when signal_number is 0.
  std::string signal_after_output;
  int signal_number = 0;
};

RunResult run_with(const std::filesystem::path& directory, const std::string& program,
                   const std::string& stdin_bytes, const RunOptions& options);

// True when a child may have a private mount namespace with a read-only bind mount here; the
// reason is set when not.
bool private_mounts_work(std::string& reason);
// Sets or clears the immutable attribute (chattr +i / -i); false with the reason when the file
// system or the privileges do not allow it.
bool set_immutable(const std::filesystem::path& path, bool immutable, std::string& reason);

// Processes that a test starts and that start processes of their own (a terminal emulator, its
// shell, script(1) and the program under it): this test process becomes the reaper of their
// orphans, so that everything they leave can be ended and reaped. Call before starting them.
void adopt_orphans();
// Ends root and every process below it (found through /proc before any of them ends): SIGTERM,
// then, after a grace of two seconds, SIGKILL; root and the orphans this process adopted are
// reaped. Returns once none of them runs.
void end_process_tree(pid_t root);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
// Names of the regular files in a folder, sorted.
std::vector<std::string> file_names(const std::filesystem::path& directory);

}  // namespace krsx::test
