// A headless course maker for the unit tests: a null display, answers from a script, a fixed
// clock and fixed draws, and a FileTable on a folder in memory. The keyboard notes the screen at
// every answer it gives, so a test can follow what was offered along the way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "testing/fakes/memory_file_system.h"
#include "console/program_end.h"
#include "console/run_dialogue.h"
#include "course_maker/course_maker.h"
#include "testing/course_maker_probe.h"
#include "testing/library_fixture.h"
#include "testing/fakes/scripted_keyboards.h"
#include "testing/fakes/null_display.h"
#include "testing/fakes/fixed_sources.h"

namespace krsx::test {

// The screen rows that tell what the search is doing, as they stood when an answer was asked.
struct Snapshot {
  std::string label;    // row 5
  std::string reverse;  // row 6
  std::string notice;   // row 16
  std::string bottom;   // row 24
  int prompt_row = 0;   // the cursor row of the prompt
};

class SnoopingKeyboard : public ScriptedLineKeyboard {
 public:
  using ScriptedLineKeyboard::ScriptedLineKeyboard;
  void watch(const Console* console) { console_ = console; }
  std::optional<std::string> read_line() override {
    if (console_ != nullptr) {
      const TextPlane& text = console_->text();
      snapshots.push_back(Snapshot{text.row_bytes(5), text.row_bytes(6), text.row_bytes(16),
                                   text.row_bytes(24), text.cursor_row()});
    }
    return ScriptedLineKeyboard::read_line();
  }
  std::vector<Snapshot> snapshots;

 private:
  const Console* console_ = nullptr;
};

inline std::vector<std::string> repeated(const std::string& answer, int times) {
  return std::vector<std::string>(times, answer);
}

inline std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct Rig {
  explicit Rig(std::vector<std::string> answers, std::vector<std::string> times = {"12:00:01"},
               std::vector<float> fractions = {0.5f})
      : keyboard(std::move(answers)), clock(std::move(times)), random(std::move(fractions)) {
    keyboard.watch(&console);
  }

  void put(const std::string& name, const std::string& bytes) { folder.put(name, bytes); }
  // What the folder holds once the buffered writes are sent on ("" for a missing file).
  std::string file(const std::string& name) const {
    files.flush();
    return folder.contents(name).value_or("");
  }
  bool has(const std::string& name) const { return folder.exists(name); }
  // Libraries 1 to count with open lane codes, and a header file.
  void put_series_files(int count, std::size_t header_length = 100) {
    put("KRSXLIB.HED", test::header_file(header_length));
    for (int library = 1; library <= count; ++library) {
      put(library::file_name(library), test::library_file({.tag = library}));
    }
  }

  // Runs the whole dialogue to its end by the programs' end rules, except that an unfinished
  // output file stays (still marked unfinished) for the tests to look at; the way it ended.
  ProgramEnd run() {
    return run_dialogue(
        console,
        [this](Console&) {
          maker.run();
          end_program(-1, "run() returned");
        },
        EndRules{.keep_unfinished_file = true});
  }
  std::string row(int r) const { return console.text().row_bytes(r); }
  // The candidates offered at the SELECT prompt, as "M_LIB M01-0" or "M_LIB M01-0 REVERSE".
  std::vector<std::string> offers() const {
    std::vector<std::string> shown;
    for (const Snapshot& snapshot : keyboard.snapshots) {
      if (snapshot.prompt_row != 14) continue;
      std::string offer = snapshot.label.substr(1, 11);
      if (snapshot.reverse.substr(1, 7) == "REVERSE") offer += " REVERSE";
      shown.push_back(offer);
    }
    return shown;
  }
  int colour(int r, int c) const { return console.text().at(r, c).colour; }

  MemoryFileSystem folder;
  NullDisplay display;
  SnoopingKeyboard keyboard;
  FixedClock clock;
  ScriptedRandom random;
  mutable FileTable files{folder};  // file() sends the buffered writes on before it reads
  Console console{Machine{display, keyboard, clock, random, files}};
  CourseMaker maker{console};
  CourseMakerProbe probe{maker};
};

}  // namespace krsx::test
