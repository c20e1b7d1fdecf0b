/*
 * Runs a program as a child process with its three standard streams on pipes, and gives tests
 * temporary folders and whole-file helpers. run_in forks, the child moves the pipe ends onto
 * descriptors 0 to 2 and executes the program, and the parent lets pump exchange the bytes before
 * it waits for the exit status. Failed system calls in the parent surface as std::runtime_error.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace krsx::test {
namespace {

// Reads errno, so it must directly follow the call it judges.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Feeds standard input and drains both output pipes together, so that neither side blocks on a
// full pipe whatever the program does first.
void pump(int in_fd, const std::string& input, int out_fd, int err_fd, RunResult& result) {
  std::size_t written = 0;
  // With nothing to send, closing at once gives the program its end of input; the loop closes the
  // pipe only after a write or an error.
  if (input.empty()) { close(in_fd); in_fd = -1; }
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    int out_index = -1, err_index = -1, in_index = -1;
    if (out_fd >= 0) { fds[n] = {out_fd, POLLIN, 0}; out_index = n++; }
    if (err_fd >= 0) { fds[n] = {err_fd, POLLIN, 0}; err_index = n++; }
    if (in_fd >= 0) { fds[n] = {in_fd, POLLOUT, 0}; in_index = n++; }
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      check(false, "poll");
    }
    auto drain = [](int& fd, std::string& into) {
      char buffer[65536];
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) into.append(buffer, got);
      else if (got == 0 || errno != EINTR) { close(fd); fd = -1; }
    };
    // Any event counts, not just POLLIN: a closed writer may report only POLLHUP, and the read
    // returning 0 is what ends this stream.
    if (out_index >= 0 && fds[out_index].revents) drain(out_fd, result.out);
    if (err_index >= 0 && fds[err_index].revents) drain(err_fd, result.err);
    if (in_index >= 0 && fds[in_index].revents) {
      ssize_t put = (fds[in_index].revents & POLLOUT)
                        ? write(in_fd, input.data() + written, input.size() - written)
                        : -1;
      if (put > 0) written += put;
      if (put < 0 || written == input.size()) { close(in_fd); in_fd = -1; }
    }
  }
  if (in_fd >= 0) close(in_fd);
}

}  // namespace

RunResult run_in(const std::filesystem::path& directory, const std::string& program,
                 const std::string& stdin_bytes, const std::vector<std::string>& args) {
  int in[2], out[2], err[2];
  // Without O_CLOEXEC the program would inherit in[1] and never see its input end. The dup2 copies
  // do not carry the flag, so they survive execv.
  check(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0,
        "pipe");
  // A program that exits before reading all its input then makes write fail with EPIPE, which pump
  // takes as the end of input, instead of killing the test process.
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (chdir(directory.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // No PATH search is done, and a relative program path is resolved after the chdir, so against
    // directory. A failure shows up as status 127.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held out[1] or err[1] open, pump would never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  RunResult result;
  pump(in[1], stdin_bytes, out[0], err[0], result);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program killed by SIGKILL (9) gives 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "krsx-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> file_names(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace krsx::test
