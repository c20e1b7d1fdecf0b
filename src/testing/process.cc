/*
 * Runs a program in a child process with its three standard streams on pipes, and holds the
 * helpers that tests use around such a run: temporary folders, whole-file reads and writes, and
 * the ending of process trees. run_in only wraps its arguments in RunOptions for run_with, which
 * forks. The child applies its limits and mounts in set_up_child and then execs; the parent moves
 * the bytes in pump until both outputs end, and only then reaps the child. Helpers that probe the
 * machine's abilities return false with a reason, while a failed system call under check throws.
 */
#include "testing/process.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>
#include <vector>
#include <chrono>
#include <sstream>
#include <stdexcept>

namespace krsx::test {
namespace {

// Reads errno, so it has to follow the failing call directly, with nothing in between that could
// change it.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// In the child, between fork and exec; a set-up that fails ends the child with status 126.
void set_up_child(const std::filesystem::path& directory, const RunOptions& options) {
  // A negative value means no limit, so 0 is a real limit. Soft and hard limit are set alike, so
  // that an unprivileged program cannot raise its own.
  if (options.file_size_limit >= 0) {
    rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                 static_cast<rlim_t>(options.file_size_limit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (options.address_space_limit >= 0) {
    rlimit limit{static_cast<rlim_t>(options.address_space_limit),
                 static_cast<rlim_t>(options.address_space_limit)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
  }
  // The namespace is made only when a mount is asked for, so plain runs need no privileges.
  if (options.read_only_folder || !options.undeletable_files.empty() ||
      !options.read_only_files.empty()) {
    if (unshare(CLONE_NEWNS) != 0) _exit(126);
    // Mounts made here must not reach the rest of the system.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(126);
  }
  for (const std::string& name : options.undeletable_files) {
    std::string file = (directory / name).string();
    if (mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(126);
  }
  for (const std::string& name : options.read_only_files) {
    std::string file = (directory / name).string();
    if (mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(126);
    // Read-only takes a second call: the kernel ignores MS_RDONLY while it creates a bind mount
    // and applies it only on the remount.
    if (mount(nullptr, file.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      _exit(126);
  }
  if (options.read_only_folder) {
    const char* folder = directory.c_str();
    if (mount(folder, folder, nullptr, MS_BIND, nullptr) != 0) _exit(126);
    if (mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) _exit(126);
  }
}

// Feeds standard input and drains both output pipes together, so that neither side blocks on a
// full pipe whatever the program does first. The input is closed once written, unless a signal is
// to be sent: then it stays open until the trigger text has appeared on standard output and the
// signal has been sent.
void pump(pid_t pid, int in_fd, const std::string& input, int out_fd, int err_fd,
          const RunOptions& options, RunResult& result) {
  const bool hold_input = options.signal_number != 0;
  std::size_t written = 0;
  bool sent = false;
  // With nothing to write, the loop below would never poll this end and so never close it; the
  // program would wait for its end of input.
  if (input.empty() && !hold_input) {
    close(in_fd);
    in_fd = -1;
  }
  // Ends when both outputs are at end of file, that is, when every process holding their writing
  // ends has closed them. An input still open does not keep the loop going.
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    int out_index = -1, err_index = -1, in_index = -1;
    if (out_fd >= 0) {
      fds[n] = {out_fd, POLLIN, 0};
      out_index = n++;
    }
    if (err_fd >= 0) {
      fds[n] = {err_fd, POLLIN, 0};
      err_index = n++;
    }
    // Once all is written, a held input is left out of the poll; an idle pipe is always writable
    // and would turn the loop into a busy one.
    if (in_fd >= 0 && written < input.size()) {
      fds[n] = {in_fd, POLLOUT, 0};
      in_index = n++;
    }
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      check(false, "poll");
    }
    // Takes the descriptor by reference so that -1 marks it as closed for the next round. An
    // interrupted read leaves it open and is tried again; any other error counts as the end of the
    // output.
    auto drain = [](int& fd, std::string& into) {
      char buffer[65536];
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0)
        into.append(buffer, got);
      else if (got == 0 || errno != EINTR) {
        close(fd);
        fd = -1;
      }
    };
    if (out_index >= 0 && fds[out_index].revents) drain(out_fd, result.out);
    if (err_index >= 0 && fds[err_index].revents) drain(err_fd, result.err);
    if (in_index >= 0 && fds[in_index].revents) {
      ssize_t put = (fds[in_index].revents & POLLOUT)
                        ? write(in_fd, input.data() + written, input.size() - written)
                        : -1;
      if (put > 0) written += put;
      // A failed write means that the program no longer reads, for example because it has ended.
      // The rest of the input is dropped and the outputs are still collected.
      if (put < 0 || (!hold_input && written == input.size())) {
        close(in_fd);
        in_fd = -1;
      }
    }
    // Searches all output so far, so a trigger split over two reads is found. An empty trigger
    // matches on the first pass. The child is not reaped before pump returns, so pid still belongs
    // to it even if it has ended.
    if (hold_input && !sent && result.out.find(options.signal_after_output) != std::string::npos) {
      kill(pid, options.signal_number);
      sent = true;
      if (in_fd >= 0) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
}

}  // namespace

RunResult run_with(const std::filesystem::path& directory, const std::string& program,
                   const std::string& stdin_bytes, const RunOptions& options) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the original pipe ends out of the program; the copies that dup2 makes lack
  // the flag and survive. A program that kept in[1] would never see the end of its own input.
  check(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0,
        "pipe");
  // Otherwise a program that ends without reading its input would kill the test process at the
  // write in pump. The setting stays for the rest of this process.
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    set_up_child(directory, options);
    // Has to come after the mounts: a working folder entered earlier would stay on the folder
    // beneath a read-only mount. A relative program path is therefore looked up from this
    // directory.
    if (chdir(directory.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent gives up the child's ends. While it held out[1] or err[1], pump would never reach
  // end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  RunResult result;
  pump(pid, in[1], stdin_bytes, out[0], err[0], options, result);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  // Follows the shell's rule: a program killed by SIGTERM (15) gives 143. Statuses 126 and 127 can
  // also come from the child's set-up and from a failed chdir or exec.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// A final line without a line end still counts, and a closing line end adds no empty line:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// An empty answer becomes a bare line end, so "0" and "" give "0\n\n".
std::string answer_lines(const std::vector<std::string>& answers) {
  std::string input;
  for (const std::string& answer : answers) input += answer + "\n";
  return input;
}

RunResult run_in(const std::filesystem::path& directory, const std::string& program,
                 const std::string& stdin_bytes, const std::vector<std::string>& args) {
  RunOptions options;
  options.args = args;
  return run_with(directory, program, stdin_bytes, options);
}

bool private_mounts_work(std::string& reason) {
  TempDir probe;
  pid_t pid = fork();
  if (pid < 0) {
    reason = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  // Tries the same set-up as a real run, then creates a file. Only a refusal with EROFS exits with
  // 0; 125 means the write got through or failed otherwise, and 126 comes from set_up_child.
  // Because _exit runs no destructors, the child leaves the probe folder for the parent to remove.
  if (pid == 0) {
    RunOptions options;
    options.read_only_folder = true;
    set_up_child(probe.path(), options);
    int fd = open((probe.path() / "probe").c_str(), O_CREAT | O_WRONLY, 0644);
    _exit(fd < 0 && errno == EROFS ? 0 : 125);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 0) return true;
  reason = code == 126 ? "no private mount namespace or read-only bind mount here (needs "
                         "CAP_SYS_ADMIN)"
                       : "a read-only bind mount did not stop a write";
  return false;
}

bool set_immutable(const std::filesystem::path& path, bool immutable, std::string& reason) {
  // Opened for reading, since an immutable file refuses to be opened for writing; O_NONBLOCK keeps
  // a FIFO from blocking the open.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = path.string() + ": " + std::strerror(errno);
    return false;
  }
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    // Changes one bit of the flags just read, so the file's other attributes are kept.
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  if (!ok)
    reason = "the immutable attribute cannot be set here: " + std::string(std::strerror(errno));
  close(fd);
  return ok;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "krsx-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code form does not throw on a failed removal, which in a destructor would end the
  // test process. A folder that cannot be removed stays behind.
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  // For an empty file this sets the stream's fail bit, which is not looked at, so the result is an
  // empty string and no error.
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
  // Directory iteration has no fixed order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace krsx::test

namespace krsx::test {
namespace {

// The parent of each process, from /proc/N/stat (its fourth field, after the name in
// parentheses, which may itself hold blanks and parentheses).
std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> out;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t name_end = stat.rfind(')');
    // A process may end between the listing and the read; its stat text is then empty and it is
    // skipped.
    if (name_end == std::string::npos) continue;
    std::istringstream fields(stat.substr(name_end + 1));
    char state = 0;
    long parent = 0;
    if (fields >> state >> parent)
      out[static_cast<pid_t>(std::stol(name))] = static_cast<pid_t>(parent);
  }
  return out;
}

std::vector<pid_t> descendants(pid_t root) {
  const std::map<pid_t, pid_t> parent_of = parents();
  std::vector<pid_t> found{root};
  // The list grows while it is walked, hence the index. With 11 below 10 and 12 below 11, root 10
  // yields 10, 11, 12, and then the root is taken off.
  for (std::size_t i = 0; i < found.size(); ++i)
    for (const auto& [pid, parent] : parent_of)
      if (parent == found[i]) found.push_back(pid);
  found.erase(found.begin());
  return found;
}

// Running: not reaped now (when it is a child of this process) and no zombie of another.
bool still_runs(pid_t pid) {
  int status = 0;
  // Also reaps the process if it is an ended child of this one. For a process that is no child,
  // waitpid fails and the checks below decide.
  if (::waitpid(pid, &status, WNOHANG) == pid) return false;
  if (::kill(pid, 0) != 0) return false;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t name_end = stat.rfind(')');
  // The state letter stands two places after the closing parenthesis, as in "12 (sh) Z".
  return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] != 'Z';
}

}  // namespace

void adopt_orphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

void end_process_tree(pid_t root) {
  // To kill, 0 and negative numbers mean process groups or, for -1, nearly every process.
  if (root <= 0) return;
  // Listed before the first signal, because children of an ended process get a new parent and
  // could no longer be traced to root.
  std::vector<pid_t> tree = descendants(root);
  tree.insert(tree.begin(), root);
  for (pid_t pid : tree) ::kill(pid, SIGTERM);
  constexpr auto kGrace = std::chrono::seconds(2);
  const auto deadline = std::chrono::steady_clock::now() + kGrace;
  // Stops at the first process that runs, so only a false result means that each one was checked,
  // and reaped where it is a child.
  auto any_runs = [&] {
    return std::any_of(tree.begin(), tree.end(), [](pid_t pid) { return still_runs(pid); });
  };
  while (any_runs() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // SIGKILL cannot be caught or ignored, so the wait after it has no deadline.
  for (pid_t pid : tree)
    if (still_runs(pid)) ::kill(pid, SIGKILL);
  while (any_runs()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace krsx::test
