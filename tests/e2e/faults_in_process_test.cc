// The same file-size limit made in two ways: by the kernel (RLIMIT_FSIZE) around the real
// program, and by the fault file system around the dialogue run in-process on a folder in
// memory, with the transcript display and the line keyboard that a pipe gets. The files are
// buffered, so the writes reach the file system later and in larger pieces than the dialogue
// makes them; both runs must still end alike: the status, the message on standard error, every
// byte of the transcript and of every file that is left.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testing/fakes/fault_file_system.h"
#include "console/files.h"
#include "testing/fakes/memory_file_system.h"
#include "testing/fakes/null_display.h"
#include "testing/fakes/scripted_keyboards.h"
#include "console/run_dialogue.h"
#include "course_maker/course_maker.h"
#include "testing/faults_fixture.h"
#include "library_maker/library_maker.h"
#include "transcript/pipe_keyboard.h"
#include "terminal/cells/screen_cells.h"
#include "testing/pty_screen.h"
#include "testing/fakes/forwarding_display.h"
#include "transcript/plain_display.h"

namespace krsx::test {
namespace {

using Files = std::map<std::string, std::string>;

struct Ending {
  int status = -1;
  std::string err;
  std::string transcript;
  Files files;
};

// A transcript that does not tell the console of its changes, which then sends every write that
// may fail on before each change, as it does for a screen.
class TellsNothing : public ForwardingDisplay {
 public:
  using ForwardingDisplay::ForwardingDisplay;
};

// With a seed, the clock and the random source are one seeded source, as KRSXMAK --seed has them.
// With hide_visible_changes the transcript is shown through TellsNothing.
Ending in_process(const Files& start, const std::string& answers, const FaultPlan& plan,
                  const char* program, const Dialogue& dialogue, std::uint32_t seed = 0,
                  bool hide_visible_changes = false) {
  MemoryFileSystem folder;
  for (const auto& [name, bytes] : start) folder.put(name, bytes);
  FaultFileSystem limited(folder, plan);
  TempDir streams;
  write_file(streams / "in", answers);
  const int in = ::open((streams / "in").c_str(), O_RDONLY);
  const int out = ::open((streams / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ProgramEnd end;
  {
    PipeKeyboard keyboard(in);
    PlainDisplay transcript(out);
    TellsNothing hiding(transcript);
    Display& display = hide_visible_changes ? static_cast<Display&>(hiding) : transcript;
    FileTable files(limited);
    SeededSource seeded(seed);
    end = run_dialogue(Machine{display, keyboard, seeded, seeded, files}, dialogue);
  }
  ::close(in);
  ::close(out);
  Ending ending{end.status,
                end.reason.empty() ? "" : std::string(program) + ": " + end.reason + "\n",
                read_file(streams / "out"),
                {}};
  for (const std::string& name : folder.names()) ending.files[name] = *folder.contents(name);
  return ending;
}

Ending in_process(const Files& start, const std::string& answers, std::int64_t limit,
                  const char* program, const Dialogue& dialogue, std::uint32_t seed = 0) {
  return in_process(start, answers, size_limit(limit), program, dialogue, seed);
}

Ending as_process(const Files& start, const std::string& answers, std::int64_t size_limit,
                  const std::string& program, std::vector<std::string> args = {}) {
  TempDir folder;
  for (const auto& [name, bytes] : start) write_file(folder / name, bytes);
  RunOptions options;
  options.file_size_limit = size_limit;
  options.args = std::move(args);
  RunResult result = run_with(folder.path(), program, answers, options);
  Ending ending{result.status, result.err, result.out, {}};
  for (const std::string& name : file_names(folder.path()))
    ending.files[name] = read_file(folder / name);
  return ending;
}

void expect_alike(const Ending& kernel, const Ending& in_memory) {
  EXPECT_EQ(in_memory.status, kernel.status);
  EXPECT_EQ(in_memory.err, kernel.err);
  EXPECT_TRUE(in_memory.transcript == kernel.transcript) << "the transcripts differ";
  std::vector<std::string> kernel_names, memory_names;
  for (const auto& [name, bytes] : kernel.files) kernel_names.push_back(name);
  for (const auto& [name, bytes] : in_memory.files) memory_names.push_back(name);
  ASSERT_EQ(memory_names, kernel_names);
  for (const auto& [name, bytes] : kernel.files) {
    EXPECT_TRUE(in_memory.files.at(name) == bytes) << name << " differs";
  }
}

TEST(InProcessFileFaults, LibraryMakerEndsAsUnderTheKernelsLimit) {
  FaultFolder source;
  const Files start = {{"KRSX.LB0", source.series().file.bytes},
                       {"KRSXLIB.M03", "an earlier library"}};
  // The limit is on each file's size: in the header file; in the first library's map library, in
  // its direction library, and just short of its end.
  for (std::int64_t limit : {1000, 9000, 20000, 28100}) {
    SCOPED_TRACE(limit);
    Ending kernel = as_process(start, convert_all_answers(), limit, KRSXLIB_PATH);
    ASSERT_EQ(kernel.status, 1) << kernel.err;
    expect_alike(kernel, in_process(start, convert_all_answers(), limit, "KRSXLIB",
                                    [](Console& console) { LibraryMaker(console).run(); }));
  }
}

// The header file and library files that the fixture's series gives.
Files library_set() {
  FaultFolder source;
  Files files;
  files[std::string(library::kHeaderFileName)] = source.series().header_file();
  for (int course = 1; course <= 8; ++course)
    files[library::file_name(course)] = source.series().library_file(course);
  return files;
}

TEST(InProcessFileFaults, CourseMakerEndsAsUnderTheKernelsLimit) {
  Files start = library_set();
  // The seed makes the random choice the same in both runs.
  for (std::int64_t limit : {500, 40000, 120000}) {
    SCOPED_TRACE(limit);
    Ending kernel = as_process(start, auto_series_answers(), limit, KRSXMAK_PATH, {"--seed", "3"});
    ASSERT_EQ(kernel.status, 1) << kernel.err;
    expect_alike(kernel, in_process(
                             start, auto_series_answers(), limit, "KRSXMAK",
                             [](Console& console) { CourseMaker(console).run(); }, 3));
  }
}

// A full disk while an output is written beside an earlier file of its name: the run ends where
// the write fails, says that the earlier file keeps its room, and every earlier file stays.
TEST(InProcessFileFaults, AFullDiskKeepsEveryEarlierFile) {
  FaultFolder source;
  Files earlier_libraries = {{"KRSX.LB0", source.series().file.bytes}};
  earlier_libraries[std::string(library::kHeaderFileName)] = "earlier header file";
  for (int course = 1; course <= 8; ++course)
    earlier_libraries[library::file_name(course)] = "earlier library " + std::to_string(course);
  Files earlier_series = library_set();
  earlier_series["KRSX.MAK"] = "an earlier series";
  const struct {
    const char* what;
    Files start;
    const char* program;
    Dialogue dialogue;
    std::string answers;
    std::string file;
  } cases[] = {
      {"KRSXLIB", earlier_libraries, "KRSXLIB", [](Console& c) { LibraryMaker(c).run(); },
       convert_all_answers(), "KRSXLIB.HED"},
      {"KRSXMAK", earlier_series, "KRSXMAK", [](Console& c) { CourseMaker(c).run(); },
       auto_series_answers(), "KRSX.MAK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ending ending =
        in_process(c.start, c.answers, failing_write(1, ENOSPC), c.program, c.dialogue, 3);
    EXPECT_EQ(ending.status, 1);
    EXPECT_EQ(ending.err, std::string(c.program) + ": " + c.file +
                              ": cannot write: No space left on device (the earlier " + c.file +
                              " is kept as it was, and its room with it, until a new one is "
                              "whole)\n");
    EXPECT_EQ(ending.files, c.start);
  }
}

// The disk is full when the plan is written, after the series: the series is whole, the earlier
// plan stays as it was, and no part of the new one is left.
TEST(InProcessFileFaults, APlanThatCannotBeWrittenLeavesTheEarlierOne) {
  Files start = library_set();
  const Ending kernel = as_process(start, auto_series_answers(), -1, KRSXMAK_PATH, {"--seed", "3"});
  ASSERT_EQ(kernel.status, 0) << kernel.err;
  start["my.plan"] = "an earlier plan";
  FaultPlan full;
  full.create_error = ENOSPC;
  full.create_error_for = "my.plan";
  const Ending ending = in_process(
      start, auto_series_answers(), full, "KRSXMAK",
      [](Console& console) {
        CourseMaker(console, CourseMakerOptions{std::string("my.plan"), 3}).run();
      },
      3);
  EXPECT_EQ(ending.status, 1);
  EXPECT_EQ(ending.err, "KRSXMAK: my.plan: cannot write: No space left on device\n");
  Files expected = start;
  expected["KRSX.MAK"] = kernel.files.at("KRSX.MAK");
  EXPECT_EQ(ending.files, expected);
}

// The transcript tells the console when it changes, and the files' writes wait until then (and
// past it, within held room). The same transcript made while every write goes out before each
// change the console makes (the display hides that it tells of its changes, and no room is held):
// the transcripts, the ends and the files agree at failure points all through a series.
Ending through_a_pipe(const Files& start, std::int64_t limit, bool display_tells_changes,
                      bool grant_reservations = false) {
  FaultPlan plan = size_limit(limit);
  plan.grant_reservations = grant_reservations;
  return in_process(
      start, auto_series_answers(), plan, "KRSXMAK",
      [](Console& console) { CourseMaker(console).run(); }, 5, !display_tells_changes);
}

TEST(InProcessFileFaults, CourseMakerThroughAPipeEndsAlikeWhenItsWritesWaitForTheTranscript) {
  const Files start = library_set();
  std::vector<std::int64_t> limits = {-1, 0, 31, 32, 33, 500};
  for (std::int64_t limit = 1000; limit < 200000; limit += 4999) limits.push_back(limit);
  for (std::int64_t limit : limits) {
    SCOPED_TRACE(limit);
    Ending every_change = through_a_pipe(start, limit, false);
    expect_alike(every_change, through_a_pipe(start, limit, true));
    expect_alike(every_change, through_a_pipe(start, limit, true, true));  // with held room too
  }
}

// On a screen every change is shown, so a buffered write may wait across a change only where the
// file system holds its room. The same run under file-size limits, on a screen, with the room
// held and with every reservation refused (the writes then go out before each change, as they
// always did): the screen left, the status, the message and the files are the same.
struct ScreenEnding {
  ProgramEnd end;
  std::vector<std::string> rows;
  std::vector<std::uint8_t> pixels;
  Files files;
  int writes = 0;
  int reservations = 0;
};

ScreenEnding on_a_screen(const Files& start, std::int64_t size_limit, bool grant_reservations) {
  MemoryFileSystem folder;
  for (const auto& [name, bytes] : start) folder.put(name, bytes);
  FaultPlan plan;
  plan.size_limit = size_limit;
  plan.grant_reservations = grant_reservations;
  FaultFileSystem limited(folder, plan);
  std::vector<std::string> answers;
  std::string answer_text = auto_series_answers();
  for (std::size_t at = 0, end; (end = answer_text.find('\n', at)) != std::string::npos;
       at = end + 1)
    answers.push_back(answer_text.substr(at, end - at));
  ScriptedLineKeyboard keyboard(answers);
  NullDisplay display;
  FileTable files(limited);
  SeededSource seeded(3);
  Console console(Machine{display, keyboard, seeded, seeded, files});
  ScreenEnding ending;
  ending.end = run_dialogue(console, [](Console& c) { CourseMaker(c).run(); });
  for (int row = 1; row <= kTextRows; ++row) ending.rows.push_back(console.text().row_bytes(row));
  for (int y = 0; y < kPixelHeight; ++y)
    ending.pixels.insert(ending.pixels.end(), console.graphics().row(y),
                         console.graphics().row(y) + kPixelWidth);
  for (const std::string& name : folder.names()) ending.files[name] = *folder.contents(name);
  ending.writes = limited.writes();
  ending.reservations = limited.reservations();
  return ending;
}

TEST(InProcessFileFaults, CourseMakerOnAScreenEndsAlikeWithTheRoomHeldOrRefused) {
  const Files start = library_set();
  // In the header copy, in the first course, later on, and no limit at all.
  for (std::int64_t limit : {500, 40000, 120000, -1}) {
    SCOPED_TRACE(limit);
    ScreenEnding refused = on_a_screen(start, limit, false);
    ScreenEnding held = on_a_screen(start, limit, true);
    EXPECT_EQ(refused.end.status, limit < 0 ? 0 : 1) << refused.end.reason;
    EXPECT_EQ(held.end.status, refused.end.status);
    EXPECT_EQ(held.end.reason, refused.end.reason);
    EXPECT_EQ(held.rows, refused.rows);
    EXPECT_TRUE(held.pixels == refused.pixels) << "the previews differ";
    EXPECT_TRUE(held.files == refused.files) << "the files differ";
    // Held room lets the rows of a piece go out together instead of one write a row.
    if (limit < 0 || limit > 100000) {
      EXPECT_GT(held.reservations, 0);
      EXPECT_LT(held.writes * 10, refused.writes);
    }
  }
}

// On a terminal every change is shown: a write waits only within room the file system holds, and
// a run under the kernel's file-size limit must end with the screen of a run in which every write
// went out at once (the dialogue in-process on a screen, no room held). The terminal's screen is
// compared with that one cell by cell where it shows the course maker's text and its preview.
TEST(InProcessFileFaults, CourseMakerOnATerminalEndsWithTheScreenOfWritesSentAtOnce) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "no libvterm";
  const std::string prlimit = "/usr/bin/prlimit";
  if (::access(prlimit.c_str(), X_OK) != 0) GTEST_SKIP() << "no prlimit";
  FaultFolder source;
  Files start;
  start[std::string(library::kHeaderFileName)] = source.series().header_file();
  for (int course = 1; course <= 8; ++course)
    start[library::file_name(course)] = source.series().library_file(course);
  for (std::int64_t limit : {500, 40000, 120000}) {
    SCOPED_TRACE(limit);
    const ScreenEnding reference = on_a_screen(start, limit, false);
    ASSERT_EQ(reference.end.status, 1);
    TempDir folder;
    for (const auto& [name, bytes] : start) write_file(folder / name, bytes);
    PtyScreen screen(folder.path(), prlimit,
                     {"--fsize=" + std::to_string(limit), KRSXMAK_PATH, "--seed", "3"});
    ASSERT_TRUE(
        screen.wait_for_prompt("(8\xE3\x80\x9C"
                               "80)? "))
        << screen.dump();
    screen.type_line("8");
    ASSERT_TRUE(screen.wait_for_prompt("QUIT= Q? ")) << screen.dump();
    screen.type_line("Y");
    // AUTO at each course's first question, until the limit ends the run.
    for (int course = 1; course <= 8; ++course) {
      if (!screen.wait_for_text("COURSE NO " + std::to_string(course) + " ", 20s)) break;
      if (!screen.wait_for_prompt("SELECT ? ", 20s)) break;
      screen.type_line("A");
    }
    ASSERT_TRUE(screen.wait_for_exit(20s)) << screen.dump();
    EXPECT_EQ(screen.exit_status(), 1);
    EXPECT_TRUE(screen.screen().contains("KRSXMAK: " + reference.end.reason)) << screen.dump();
    EXPECT_EQ(file_names(folder.path()).size(), start.size()) << "KRSX.MAK is left";
    // The closing message may have scrolled the screen up: the course's label row tells by how
    // much (row 3 on the program's screen).
    constexpr int kCourseRow = 3;
    int shift = kTextRows;
    for (int row = 1; row <= kTextRows && shift == kTextRows; ++row) {
      if (screen.row_text(row).rfind(" COURSE NO", 0) == 0) shift = row - kCourseRow;
    }
    if (reference.rows[kCourseRow - 1].rfind(" COURSE NO", 0) != 0) {
      // The run ended before the first course: the screen was cleared, not yet drawn.
      EXPECT_EQ(shift, kTextRows) << screen.dump();
      continue;
    }
    ASSERT_NE(shift, kTextRows) << screen.dump();
    GraphicsPlane plane;
    for (int y = 0; y < kPixelHeight; ++y)
      plane.plot_row(0, y, &reference.pixels[static_cast<std::size_t>(y) * kPixelWidth],
                     kPixelWidth);
    // The closing message is written below what the program left; the rows above it are its.
    int message_row = kTextRows + 1;
    for (int row = kTextRows; row >= 1; --row) {
      if (screen.row_text(row).find("KRSXMAK: ") != std::string::npos) message_row = row;
    }
    for (int row = std::max(1, 1 - shift); row + shift < message_row && row <= 19; ++row) {
      for (int column = 1; column <= kTextColumns; ++column) {
        const auto byte = static_cast<unsigned char>(
            reference
                .rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]);
        if (byte >= 0x80) continue;
        const std::string where =
            "row " + std::to_string(row) + " column " + std::to_string(column);
        const std::string expected = byte == ' '
                                         ? std::string(render_pixels(plane, row, column).glyph)
                                         : std::string(1, static_cast<char>(byte));
        EXPECT_EQ(screen.screen().cell_text(row + shift, column), expected) << where;
      }
    }
  }
}

}  // namespace
}  // namespace krsx::test
