/*
 * Runs a child process with its three standard streams on pipes, so that a test can hold a
 * conversation with it. The constructor starts the child, answer writes to its input, and
 * read_until and finish collect its output through pump, which gathers both streams at once.
 * consumed_ marks how much of out_ has been handed out, so successive reads move forward through
 * one transcript. finish comes last, as it closes the input and reaps the child.
 */
#include "testing/course_maker_dialogue.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace krsx::test {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

PipeDialogue::PipeDialogue(const std::filesystem::path& directory, const std::string& program) {
  int in[2], out[2], err[2];
  // The copies that dup2 makes lose the close-on-exec flag, the originals keep it. So the program
  // holds no write end of its own input and sees end of file once finish closes ours.
  check(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0,
        "pipe");
  ::signal(SIGPIPE, SIG_IGN);
  pid_ = fork();
  check(pid_ >= 0, "fork");
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The directory changes first, so a relative program path is resolved from there. Failure here
    // or in execv shows as exit status 127.
    if (chdir(directory.c_str()) != 0) _exit(127);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held these write ends, its reads would never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_fd_ = in[1];
  out_fd_ = out[0];
  err_fd_ = err[0];
}

PipeDialogue::~PipeDialogue() {
  if (in_fd_ >= 0) close(in_fd_);
  // Once finish has set status_ the child is reaped and its pid may belong to another process, so
  // it must not be signalled.
  if (status_ < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

// Takes what the program wrote within the timeout; false when both outputs are closed.
bool PipeDialogue::pump(std::chrono::milliseconds timeout) {
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  pollfd fds[2];
  int n = 0;
  int out_index = -1, err_index = -1;
  if (out_fd_ >= 0) {
    fds[n] = {out_fd_, POLLIN, 0};
    out_index = n++;
  }
  if (err_fd_ >= 0) {
    fds[n] = {err_fd_, POLLIN, 0};
    err_index = n++;
  }
  int ready = poll(fds, n, static_cast<int>(timeout.count()));
  if (ready < 0 && errno == EINTR) return true;
  check(ready >= 0, "poll");
  auto drain = [](int& fd, std::string& into) {
    char buffer[65536];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0)
      into.append(buffer, static_cast<std::size_t>(got));
    else if (got == 0 || errno != EINTR) {
      close(fd);
      fd = -1;
    }
  };
  // Any event counts, a hang-up too, since only a read that returns 0 or fails closes the
  // descriptor.
  if (out_index >= 0 && fds[out_index].revents) drain(out_fd_, out_);
  if (err_index >= 0 && fds[err_index].revents) drain(err_fd_, err_);
  return true;
}

PipeDialogue::Chunk PipeDialogue::read_until(std::string_view text,
                                             std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::size_t at = out_.find(text, consumed_);
    if (at != std::string::npos) {
      Chunk chunk{true, out_.substr(consumed_, at + text.size() - consumed_)};
      consumed_ = at + text.size();
      return chunk;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // On failure consumed_ stays put, so the next call searches the same output again.
    if (left.count() <= 0 || !pump(left)) return Chunk{false, out_.substr(consumed_)};
  }
}

void PipeDialogue::answer(std::string_view line) {
  std::string bytes = std::string(line) + "\n";
  std::size_t put = 0;
  while (put < bytes.size()) {
    ssize_t n = write(in_fd_, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // the program has gone; finish() tells how it ended
    put += static_cast<std::size_t>(n);
  }
}

void PipeDialogue::signal(int number) { kill(pid_, number); }

int PipeDialogue::finish() {
  if (in_fd_ >= 0) {
    close(in_fd_);
    in_fd_ = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline && pump(std::chrono::seconds(1))) {}
  if (out_fd_ >= 0 || err_fd_ >= 0) kill(pid_, SIGKILL);  // hung: do not wait for ever
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
  // A child killed above for hanging gives 128 + 9 = 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

}  // namespace krsx::test
