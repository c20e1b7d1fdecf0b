// A program run through pipes as a person at a keyboard would answer it: the test reads the
// transcript up to a prompt, looks at what was offered, and only then types the next answer.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace krsx::test {

class PipeDialogue {
 public:
  PipeDialogue(const std::filesystem::path& directory, const std::string& program);
  // Kills a program still running and reaps it.
  ~PipeDialogue();
  PipeDialogue(const PipeDialogue&) = delete;
  PipeDialogue& operator=(const PipeDialogue&) = delete;

  // Reads standard output until the text appears after everything returned before, and returns
  // the output from there up to and including the text; found is false when the program closed
  // its output first or the timeout passed.
  struct Chunk {
    bool found = false;
    std::string text;
  };
  Chunk read_until(std::string_view text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void answer(std::string_view line);  // the line and LF
  void signal(int number);
  // Closes standard input, reads the rest of the output and waits for the end: the exit status,
  // or 128 + signal number.
  int finish();

  const std::string& transcript() const { return out_; }
  const std::string& errors() const { return err_; }

 private:
  bool pump(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
  std::size_t consumed_ = 0;
  int status_ = -1;
};

}  // namespace krsx::test
