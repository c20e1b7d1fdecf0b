// Helpers for the library maker's unit tests: a small series file builder whose grids are known
// row by row, and a headless run of the program on a folder in memory with scripted answers. The
// keyboard keeps a copy of the screen rows at every answer, so tests can see dialogues that the
// program clears again afterwards.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/library_oracle.h"
#include "console/console.h"
#include "console/display.h"
#include "testing/fakes/memory_file_system.h"
#include "console/program_end.h"
#include "console/run_dialogue.h"
#include "console/sjis.h"
#include "formats/rle.h"
#include "formats/series.h"
#include "library_maker/library_maker.h"
#include "testing/fakes/null_display.h"
#include "testing/fakes/fixed_sources.h"

namespace krsx::test {

constexpr std::uint8_t kRoad = 1;
constexpr std::uint8_t kWall = 60;  // an obstacle tile
constexpr std::uint8_t kGrass = 90;

// A map row with obstacle tiles at 2, 9, 17 and 24 only (lane code "000"), its other cells
// varied by the row number so that misplaced rows show.
inline std::string open_row(int row) {
  std::string cells(25, static_cast<char>(kRoad));
  cells[0] = cells[24] = static_cast<char>(kGrass);
  for (int column : {2, 9, 17, 24}) cells[column - 1] = static_cast<char>(kWall);
  cells[3 + row % 5] = static_cast<char>(100 + row % 100);
  cells[11] = static_cast<char>(row % 30 + 1);
  return cells + "\r\n";
}

inline std::string blocked_row() { return std::string(25, static_cast<char>(kRoad)) + "\r\n"; }

inline std::string direction_row(int row) {
  std::string cells(25, static_cast<char>('0' + row % 8));
  cells[row % 25] = '9';
  return cells + "\r\n";
}

struct TestSection {
  std::string header;   // 32 bytes
  GridRows rows;        // empty for lgo and bgm
  std::string data;     // lgo/bgm data, or the encoded grid when it is not made from rows
  std::string trailer;  // bytes after the grid
  bool present = true;

  std::string encoded() const {
    if (!data.empty() || rows.empty()) return data;
    std::string out;
    for (const std::string& row : rows) out += rle::encode_row(row);
    return out;
  }
  std::string bytes() const { return header + encoded() + trailer; }
  OracleLibrary oracle() const {
    return OracleLibrary{header, rows, header.compare(5, 2, "md") == 0, trailer};
  }
};

inline std::string section_header(std::string_view name, std::uint32_t length = 0) {
  std::string header(name);
  header += "HDR-bytes!";  // ten bytes that no program looks at
  header += series::length_field(length);
  header += "twelve-bytes";
  return header;
}

// Eight courses with open boundary rows (the caller changes what a test needs).
struct TestSeries {
  TestSection lgo;
  TestSection bgm;
  std::vector<TestSection> maps;        // index course - 1
  std::vector<TestSection> directions;  // index course - 1

  TestSeries() {
    lgo.header = section_header(series::kLgoName);
    lgo.data = "logo picture data, krsx.abc is no marker";
    bgm.header = section_header(series::kBgmName);
    bgm.data = std::string(100, 'm') + "music";
    for (int course = 1; course <= 8; ++course) {
      TestSection map;
      map.header = section_header(series::section_name(series::GridKind::map, course), 1234);
      TestSection direction;
      direction.header =
          section_header(series::section_name(series::GridKind::direction, course), 4321);
      for (int row = 1; row <= series::kGridRows; ++row) {
        map.rows.push_back(open_row(row + course));
        direction.rows.push_back(direction_row(row + course));
      }
      maps.push_back(map);
      directions.push_back(direction);
    }
  }

  std::string header_bytes() const { return lgo.bytes() + bgm.bytes(); }
  std::string bytes() const {
    std::string out = header_bytes();
    for (int course = 0; course < 8; ++course) {
      if (maps[course].present) out += maps[course].bytes();
      if (directions[course].present) out += directions[course].bytes();
    }
    return out;
  }
  std::string library(int course) const {
    return expected_library_file(maps[course - 1].oracle(), directions[course - 1].oracle());
  }
};

// A display that counts beeps and keeps the transcript of what was printed.
class RecordingDisplay : public NullDisplay {
 public:
  void printed(std::string_view sjis_bytes) override { transcript += sjis_bytes; }
  void line_ended() override { transcript += '\n'; }
  void beep() override { ++beeps; }
  std::string transcript;
  int beeps = 0;
};

// Lines from a list; before each answer the screen rows are copied.
class SnapshotKeyboard : public Keyboard {
 public:
  explicit SnapshotKeyboard(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool gives_lines() const override { return true; }
  std::optional<std::string> read_line() override {
    if (console != nullptr) {
      std::vector<std::string> rows;
      std::vector<std::vector<int>> colours;
      for (int row = 1; row <= kTextRows; ++row) {
        rows.push_back(console->text().row_bytes(row));
        std::vector<int> row_colours;
        for (int column = 1; column <= kTextColumns; ++column) {
          row_colours.push_back(console->text().at(row, column).colour);
        }
        colours.push_back(row_colours);
      }
      screens.push_back(rows);
      screen_colours.push_back(colours);
    }
    if (next_ >= lines_.size()) return std::nullopt;
    return lines_[next_++];
  }
  // As a pipe whose answers are all there already (true), or as a person who types each one.
  bool line_typed_ahead() const override { return typed_ahead && next_ < lines_.size(); }
  bool typed_ahead = false;
  const Console* console = nullptr;
  // screens[answer][row - 1]
  std::vector<std::vector<std::string>> screens;
  std::vector<std::vector<std::vector<int>>> screen_colours;

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

// The test's folder, held in memory.
class MemoryFolder {
 public:
  void write(const std::string& name, const std::string& bytes) const { folder_.put(name, bytes); }
  std::optional<std::string> read(const std::string& name) const { return folder_.contents(name); }
  std::vector<std::string> names() const { return folder_.names(); }
  FileSystem& file_system() const { return folder_; }

 private:
  mutable MemoryFileSystem folder_;
};

// One headless run, ended the way the program's main() ends it.
struct HeadlessRun {
  RecordingDisplay display;
  SnapshotKeyboard keyboard;
  FixedClock clock{{"12:00:00"}};
  ScriptedRandom random{{0.5f}};
  FileTable files;
  Console console;
  ProgramEnd end;

  HeadlessRun(const MemoryFolder& folder, std::vector<std::string> answers)
      : HeadlessRun(folder.file_system(), std::move(answers)) {}
  // On another file system, such as one with faults over the test's folder.
  HeadlessRun(FileSystem& system, std::vector<std::string> answers, bool typed_ahead = false)
      : keyboard(std::move(answers)),
        files(system),
        console(Machine{display, keyboard, clock, random, files}) {
    keyboard.console = &console;
    keyboard.typed_ahead = typed_ahead;
    end = run_dialogue(console, [](Console& on) {
      LibraryMaker(on).run();
      end_program(-1, "run() returned");
    });
  }

  std::string row(int row) const { return sjis_to_utf8(console.text().row_bytes(row)); }
  int colour(int row, int column) const { return console.text().at(row, column).colour; }
  // The screen row as it stood when answer number `answer` (0-based) was asked for.
  std::string row_at_answer(std::size_t answer, int row) const {
    return sjis_to_utf8(keyboard.screens.at(answer).at(static_cast<std::size_t>(row - 1)));
  }
  int colour_at_answer(std::size_t answer, int row, int column) const {
    return keyboard.screen_colours.at(answer)
        .at(static_cast<std::size_t>(row - 1))
        .at(static_cast<std::size_t>(column - 1));
  }
  std::string transcript() const { return sjis_to_utf8(display.transcript); }
};

// Answers: the series digit, then one answer per course.
inline std::vector<std::string> answers(std::string series, std::vector<std::string> courses) {
  courses.insert(courses.begin(), std::move(series));
  return courses;
}

inline std::vector<std::string> convert_all(std::string series = "0") {
  return answers(std::move(series), std::vector<std::string>(8, ""));
}

}  // namespace krsx::test
