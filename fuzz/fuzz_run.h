// What both fuzz targets share: a scratch folder in memory reused by every input, a random
// source and an answer picker driven by the input's own bytes, and a headless run that must end
// by a ProgramEnd. Anything else leaving run() (another exception, a return) is a finding, and so
// is an unfinished output file left behind by an abnormal end.
#pragma once

#include <cstdint>
#include <cstdlib>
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
#include "testing/fakes/memory_file_system.h"
#include "console/program_end.h"
#include "console/run_dialogue.h"
#include "testing/fakes/scripted_keyboards.h"
#include "testing/fakes/null_display.h"
#include "testing/fakes/fixed_sources.h"

namespace krsx::fuzz {

// One folder in memory for the whole fuzzing process, emptied before each input and again once
// its run is checked: libFuzzer takes a run that ends with more allocations than it freed for a
// possible leak and runs it a second time, so a run gives back everything it took.
inline MemoryFileSystem& scratch_folder() {
  static MemoryFileSystem folder;
  return folder;
}

inline void empty_scratch_folder() { scratch_folder().clear(); }

inline void put_file(const std::string& name, std::string_view bytes) {
  scratch_folder().put(name, bytes);
}

// Draws from a generator seeded by the input, so a finding replays exactly. A mutated library
// set often names libraries that are not there, and the random choice draws again for each one
// it misses: past kDrawBudget draws the run ends as a failure (as the end of its input would),
// so that an input spends its time on what it holds.
class SeededRandom : public RandomSource {
 public:
  static constexpr int kDrawBudget = 400;
  explicit SeededRandom(std::uint32_t seed) : engine_(seed) {}
  float fraction() override {
    if (++draws_ > kDrawBudget) fail("the input's draws are spent");
    return std::uniform_real_distribution<float>(0.0f, 0.99999f)(engine_);
  }

 private:
  std::mt19937 engine_;
  int draws_ = 0;
};

// Picks answers from a list by the control bytes of the input, cycling through them.
class AnswerPicker {
 public:
  explicit AnswerPicker(std::string_view control) : control_(control) {}
  const std::string& pick(const std::vector<std::string>& choices) {
    unsigned byte =
        control_.empty() ? 0u : static_cast<unsigned char>(control_[next_++ % control_.size()]);
    return choices[byte % choices.size()];
  }

 private:
  std::string_view control_;
  std::size_t next_ = 0;
};

#ifdef KRSX_FUZZ_UNPACK
// Built into the unpacking programs (fuzz/unpack_main.cc): an input is not run, but its folder,
// its answers (answers.txt, one a line, as a pipe gives them) and its seed (seed.txt) are written
// into this folder, so that the built programs can be run on it.
inline std::string& unpack_folder() {
  static std::string folder;
  return folder;
}
void write_unpacked(const MemoryFileSystem& folder, const std::vector<std::string>& answers,
                    std::uint32_t seed);
#endif

// Runs the dialogue headless in the scratch folder with the scripted answers, by the programs'
// end rules; the end of the script is the end of input, so every run ends. Returns the way it
// ended. Exceptions other than a ProgramEnd propagate: libFuzzer reports them as a crash with
// the stack.
inline ProgramEnd run_headless(const std::vector<std::string>& answers, std::uint32_t seed,
                               const std::function<void(Console&)>& dialogue) {
#ifdef KRSX_FUZZ_UNPACK
  write_unpacked(scratch_folder(), answers, seed);
  (void)dialogue;
  empty_scratch_folder();
  return ProgramEnd{};
#endif
  NullDisplay display;
  ScriptedLineKeyboard keyboard(answers);
  FixedClock clock({"12:00:01", "12:00:02", "23:59:59"});
  SeededRandom random(seed);
  FileTable files(scratch_folder());
  std::optional<std::string> unfinished_at_end;
  ProgramEnd end = run_dialogue(
      Machine{display, keyboard, clock, random, files},
      [&](Console& console) {
        try {
          dialogue(console);
        } catch (const ProgramEnd&) {
          unfinished_at_end = console.files().unfinished();
          throw;
        }
        end_program(-1, "the dialogue returned without ending the program");
      },
      EndRules{.pass_on_other_exceptions = true});
  if (end.status < 0) std::abort();
  if (end.abnormal()) {
    if (unfinished_at_end && scratch_folder().exists(*unfinished_at_end)) std::abort();
  } else if (files.unfinished()) {
    std::abort();  // a dialogue's own end keeps its files, so nothing may still be half made
  }
  empty_scratch_folder();
  return end;
}

}  // namespace krsx::fuzz
