// Drives KRSXMAK through a whole AUTO series in a pseudo-terminal, answering each prompt as it
// appears, and reports the bytes the program sent to the terminal and its CPU time.
//   terminal_bytes KRSXMAK_PATH FOLDER LIBRARY_COUNT
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Answer {
  const char* prompt_end;  // UTF-8 text that ends the prompt on screen
  std::string keys;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: terminal_bytes KRSXMAK_PATH FOLDER LIBRARY_COUNT\n");
    return 2;
  }
  winsize size{25, 80, 0, 0};
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(argv[2]) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string count = std::string(argv[3]) + "\r";
  const Answer answers[] = {{"(8\xE3\x80\x9C" "80)? ", count}, {"QUIT= Q? ", "Y\r"}};
  std::size_t answered = 0;
  long total = 0;
  int courses_started = 0;
  std::string tail;
  bool finished_text = false;
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 20000) <= 0) break;
    char buffer[65536];
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    total += got;
    tail.append(buffer, got);
    if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
    // Prompts end with "? " followed at most by cursor and colour sequences.
    std::string visible;
    for (std::size_t i = 0; i < tail.size(); ++i) {
      if (tail[i] == '\x1b') {
        std::size_t j = i + 1;
        if (j < tail.size() && tail[j] == '[') {
          ++j;
          while (j < tail.size() && !(tail[j] >= '@' && tail[j] <= '~')) ++j;
        }
        i = j;
        continue;
      }
      visible += tail[i];
    }
    if (answered < 2 && visible.find(answers[answered].prompt_end) != std::string::npos) {
      if (write(master, answers[answered].keys.data(), answers[answered].keys.size()) < 0) break;
      ++answered;
      tail.clear();
    } else if (answered >= 2 && visible.find("SELECT ? ") != std::string::npos) {
      if (write(master, "A\r", 2) < 0) break;
      ++courses_started;
      tail.clear();
    } else if (!finished_text && visible.find("\xE7\xB5\x82\xE4\xBA\x86\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F") != std::string::npos) {
      finished_text = true;
      if (write(master, "\r", 1) < 0) break;
    }
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("terminal bytes %ld\ncourses %d\ncpu seconds %.3f\npeak kib %ld\nstatus %d\n", total,
              courses_started, cpu, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return finished_text ? 0 : 1;
}
