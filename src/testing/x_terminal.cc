/*
 * Runs a private X server and a terminal program on it as child processes, and drives the terminal
 * through external programs. The XServer constructor learns the display number from a pipe, and
 * XTerminal uses that display for its own child, for xdotool and for import, so the server must
 * outlive the terminal. The terminal's command runs under script, whose log wait_until keeps
 * feeding to the screen model until a condition holds. Screenshots take the other path, through a
 * PNG file in the scratch folder.
 */
#include "testing/x_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "image/png_file.h"
#include "testing/process.h"

namespace krsx::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kServerStart = 60s;
constexpr auto kPoll = 50ms;

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  // An unset PATH reads as an empty list, so every program then counts as missing.
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Runs argv to its end with output to the file out (or nowhere); its exit status.
int run_quietly(const std::vector<std::string>& argv, const std::string& display,
                const std::string& out = "/dev/null") {
  pid_t pid = fork();
  if (pid < 0) return -1;
  // Redirections and DISPLAY are set in the child only, so the test process keeps its own output
  // and environment.
  if (pid == 0) {
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      ::close(fd);
    }
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) dup2(null, 2);
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    // execvp needs the argument list to end with a null pointer.
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit leaves without running the exit handlers and stream
    // flushes copied from the test process.
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  // A child ended by a signal gives 128 plus its number, as a shell reports it: signal 9 gives
  // 137. Neither that nor 127 can pass for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The process and everything it started (a terminal: its shell, script and the program).
void stop(pid_t pid) { end_process_tree(pid); }

std::string shell_quoted(const std::string& word) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
  // added and the quoting opened again: it's becomes 'it'\''s'.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string missing_program(const std::vector<std::string>& programs) {
  for (const auto& program : programs)
    if (!on_path(program)) return program;
  return {};
}

XServer::XServer() {
  if (std::string missing = missing_program({"Xvfb"}); !missing.empty()) {
    reason_ = missing + " is not installed (Debian: xvfb)";
    return;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    reason_ = "pipe failed";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    // Xvfb inherits the pipe's write end across exec and is told its descriptor number as text.
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(fds[1]);
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + kServerStart;
  // The number may arrive in parts, so only the newline marks it as complete: a lone "1" could be
  // the start of "12".
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd wait{fds[0], POLLIN, 0};
    // Waiting at most 100 ms at a time lets the loop look at the deadline again when the server
    // stays silent.
    if (poll(&wait, 1, 100) <= 0) continue;
    char chunk[32];
    ssize_t n = ::read(fds[0], chunk, sizeof chunk);
    // The parent has closed its own write end, so a read of 0 bytes means that no process holds
    // the pipe open for writing any more and no number will come.
    if (n <= 0) break;
    number.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    reason_ = "Xvfb did not start";
    stop(pid_);
    pid_ = -1;
    return;
  }
  // The text "99" and a newline gives the display ":99".
  display_ = ":" + number.substr(0, number.find('\n'));
}

XServer::~XServer() { stop(pid_); }

XTerminal::Kind XTerminal::xterm(std::vector<std::string> extra) {
  Kind kind{"xterm",
            "xterm",
            {"-geometry", "80x25", "-b", "0", "+sb", "-fa", "DejaVu Sans Mono", "-fs", "10", "-xrm",
             "XTerm*allowWindowOps: true"},
            "-e"};
  for (auto& arg : extra) kind.args.push_back(arg);
  if (!extra.empty()) kind.name += " " + extra.back();
  return kind;
}

XTerminal::Kind XTerminal::mlterm() {
  return Kind{
      "mlterm", "mlterm", {"--geometry=80x25", "--sb=false", "--fontsize=12", "--border=0"}, "-e"};
}

XTerminal::Kind XTerminal::kitty() {
  return Kind{
      "kitty",
      "kitty",
      {"--config=NONE", "-o", "initial_window_width=80c", "-o", "initial_window_height=25c", "-o",
       "remember_window_size=no", "-o", "window_padding_width=0", "-o",
       "placement_strategy=top-left", "-o", "font_size=10", "-o", "cursor_blink_interval=0"},
      ""};
}

XTerminal::XTerminal(const XServer& server, const Kind& kind, const std::filesystem::path& folder,
                     const std::vector<std::string>& command)
    : server_(server), model_(std::make_unique<EmulatedScreen>()) {
  // These files link the processes: the inner shell writes the window's id to one and script
  // copies the command's output to the other, while this object reads both.
  const std::string log = (scratch_ / "output.log").string();
  const std::string window_file = (scratch_ / "window").string();
  std::string program;
  // The command is quoted twice. Here each word is quoted for the shell that script starts, and
  // below the whole string is quoted again for the outer sh, which takes one level off.
  for (const auto& word : command) program += (program.empty() ? "" : " ") + shell_quoted(word);
  // The window's id as the terminal gives it, then the command under script, whose log is what
  // the terminal was sent.
  std::string inner = "printf '%s\\n' \"$WINDOWID\" > " + shell_quoted(window_file) + "; cd " +
                      shell_quoted(folder.string()) + " && exec script -q -f -e -c " +
                      shell_quoted(program) + " " + shell_quoted(log);
  std::vector<std::string> argv{kind.program};
  for (const auto& arg : kind.args) argv.push_back(arg);
  // kitty has no such option: the command's words follow its own options directly.
  if (!kind.command_option.empty()) argv.push_back(kind.command_option);
  for (const char* word : {"sh", "-c"}) argv.push_back(word);
  argv.push_back(inner);

  const std::string messages = (scratch_ / "terminal.err").string();
  adopt_orphans();
  pid_ = fork();
  if (pid_ == 0) {
    // The terminal's own messages go to this file, from which problems_ is filled when no window
    // id arrives.
    int err = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) {
      dup2(err, 1);
      dup2(err, 2);
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    // Software OpenGL for kitty on a server without a GPU.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // The TERM of the shell that runs the tests must not reach the terminal's child environment.
    unsetenv("TERM");
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // A missing or still empty window file fails the read and leaves window_ at 0, so it is tried
  // again at the next poll. The wait ends early when the terminal exits.
  wait_until(
      [&] {
        std::ifstream in(window_file);
        unsigned long id = 0;
        if (in >> id) window_ = id;
        return window_ != 0;
      },
      std::chrono::seconds(90));
  if (window_ == 0) problems_ = read_file(messages);
  // Keys go to the window that has the focus; without a window manager it is set directly.
  if (window_ != 0) run_xdotool({"windowfocus", "--sync", std::to_string(window_)});
}

// The processes are stopped before the members are destroyed, so scratch_ still exists while they
// may be writing to it.
XTerminal::~XTerminal() { stop(pid_); }

bool XTerminal::wait_until(const std::function<bool()>& shown, std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Output is taken before the condition is checked, and the condition before the deadline, so
    // even a timeout of zero gets one check against fresh output.
    take_output();
    if (shown()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // WNOHANG only looks whether the terminal has exited, and reaps it if so. Its process number
    // may then be reused, so pid_ is cleared. Output written just before the exit is taken once
    // more for a last check.
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      take_output();
      return shown();
    }
    std::this_thread::sleep_for(kPoll);
  }
}

void XTerminal::take_output() {
  std::ifstream in(scratch_ / "output.log", std::ios::binary);
  if (!in) return;
  // fed_ counts the log bytes the model already has, so each byte is fed once. With 120 bytes fed
  // and a log of 150, the last 30 are read and fed_ becomes 150.
  in.seekg(static_cast<std::streamoff>(fed_));
  std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fed_ += more.size();
  model_->feed(more);
  model_->take_replies();  // the real terminal answers; the model's replies go nowhere
}

std::string XTerminal::output() const { return read_file(scratch_ / "output.log"); }

bool XTerminal::wait_for_prompt(std::string_view utf8, std::chrono::seconds timeout) {
  // The text must end at the cursor, which tells a waiting prompt from the same words elsewhere on
  // the screen; wait_for_text accepts them anywhere.
  return wait_until([&] { return model_->text_before_cursor().ends_with(utf8); }, timeout);
}

bool XTerminal::wait_for_text(std::string_view utf8, std::chrono::seconds timeout) {
  return wait_until([&] { return model_->contains(utf8); }, timeout);
}

void XTerminal::run_xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"xdotool"};
  for (const auto& arg : args) argv.push_back(arg);
  // No window is named for typed keys, so they reach whichever window has the focus, which the
  // constructor gave to the terminal.
  run_quietly(argv, server_.display());
}

void XTerminal::type(const std::string& text) {
  // The "--" ends xdotool's options, so a text that begins with "-" is typed and not read as an
  // option.
  run_xdotool({"type", "--delay", "20", "--", text});
}

void XTerminal::key(const std::string& name) { run_xdotool({"key", name}); }

void XTerminal::type_line(const std::string& text) {
  if (!text.empty()) type(text);
  key("Return");
}

Image XTerminal::screenshot() const {
  const std::string file = (scratch_ / "shot.png").string();
  // The old picture goes first, so that a failed import cannot leave it to be read as the new one.
  std::filesystem::remove(file);
  if (run_quietly({"import", "-window", std::to_string(window_), file}, server_.display()) != 0)
    return Image();
  auto image = read_png(file);
  return image ? *image : Image();
}

Image XTerminal::settled_screenshot(const std::function<bool(const Image&)>& ready,
                                    std::chrono::seconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  Image last = screenshot();
  for (;;) {
    std::this_thread::sleep_for(4 * kPoll);
    Image now = screenshot();
    // Two shots taken at least 200 ms apart must agree. The width check keeps two failed, empty
    // shots from counting as a settled screen.
    bool same = now.width() > 0 && now.width() == last.width() && now.bytes() == last.bytes();
    if (same && (!ready || ready(now))) return now;
    // At the deadline the latest shot is returned even if it is unsettled, not ready or empty, so
    // the caller has to check what it shows.
    if (std::chrono::steady_clock::now() >= deadline) return now;
    last = std::move(now);
  }
}

}  // namespace krsx::test
