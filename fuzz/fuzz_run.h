// What both fuzz targets share: a scratch folder reused by every input, a random source and an
// answer picker driven by the input's own bytes, and a headless run that must end by a
// ProgramEnd. Anything else leaving run() (another exception, a return) is a finding, and so is
// an unfinished output file left behind by an abnormal end.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock_random.h"
#include "console/console.h"
#include "console/display.h"
#include "console/files.h"
#include "console/keyboard.h"
#include "console/program_end.h"

namespace krsx::fuzz {

// One folder for the whole fuzzing process, emptied before each input; in memory where the
// system offers it, since every input writes a few files.
inline const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / "krsx-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  static const bool removed_at_exit = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  (void)removed_at_exit;
  return folder;
}

inline void empty_scratch_folder() {
  for (const auto& entry : std::filesystem::directory_iterator(scratch_folder()))
    std::filesystem::remove_all(entry.path());
}

inline void put_file(const std::string& name, std::string_view bytes) {
  std::FILE* file = std::fopen((scratch_folder() / name).c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Draws from a generator seeded by the input, so a finding replays exactly.
class SeededRandom : public RandomSource {
 public:
  explicit SeededRandom(std::uint32_t seed) : engine_(seed) {}
  float fraction() override {
    return std::uniform_real_distribution<float>(0.0f, 0.99999f)(engine_);
  }

 private:
  std::mt19937 engine_;
};

// Picks answers from a list by the control bytes of the input, cycling through them.
class AnswerPicker {
 public:
  explicit AnswerPicker(std::string_view control) : control_(control) {}
  const std::string& pick(const std::vector<std::string>& choices) {
    unsigned byte = control_.empty() ? 0u : static_cast<unsigned char>(control_[next_++ % control_.size()]);
    return choices[byte % choices.size()];
  }

 private:
  std::string_view control_;
  std::size_t next_ = 0;
};

// Runs the dialogue headless in the scratch folder with the scripted answers; the end of the
// script is the end of input, so every run ends. Returns the way it ended.
inline ProgramEnd run_headless(const std::vector<std::string>& answers, std::uint32_t seed,
                               const std::function<void(Console&)>& dialogue) {
  NullDisplay display;
  ScriptedLineKeyboard keyboard(answers);
  FixedClock clock({"12:00:01", "12:00:02", "23:59:59"});
  SeededRandom random(seed);
  FileTable files(scratch_folder());
  Console console(Machine{display, keyboard, clock, random, files});
  ProgramEnd end{-1, "the dialogue returned without ending the program"};
  try {
    dialogue(console);
  } catch (const ProgramEnd& thrown) {
    end = thrown;
  }
  // Other exceptions propagate: libFuzzer reports them as a crash with the stack.
  std::optional<std::string> unfinished = files.unfinished();
  if (end.abnormal()) {
    files.abandon_unfinished();
    if (unfinished && std::filesystem::exists(scratch_folder() / *unfinished)) std::abort();
  } else {
    // A dialogue's own end keeps its files, so nothing may still be half made.
    if (unfinished) std::abort();
    files.close_all();
  }
  if (end.status < 0) std::abort();
  return end;
}

}  // namespace krsx::fuzz
