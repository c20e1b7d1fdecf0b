// The same file-size limit made in two ways: by the kernel (RLIMIT_FSIZE) around the real
// program, and by the fault file system around the dialogue run in-process on a folder in
// memory, with the transcript display and the line keyboard that a pipe gets. The files are
// buffered, so the writes reach the file system later and in larger pieces than the dialogue
// makes them; both runs must still end alike: the status, the message on standard error, every
// byte of the transcript and of every file that is left.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testing/fakes/fault_file_system.h"
#include "console/files.h"
#include "testing/fakes/memory_file_system.h"
#include "console/run_dialogue.h"
#include "course_maker/course_maker.h"
#include "testing/faults_fixture.h"
#include "library_maker/library_maker.h"
#include "transcript/pipe_keyboard.h"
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

// With a seed, the clock and the random source are one seeded source, as KRSXMAK --seed has them.
Ending in_process(const Files& start, const std::string& answers, std::int64_t size_limit,
                  const char* program, const Dialogue& dialogue, std::uint32_t seed = 0) {
  MemoryFileSystem folder;
  for (const auto& [name, bytes] : start) folder.put(name, bytes);
  FaultPlan plan;
  plan.size_limit = size_limit;
  FaultFileSystem limited(folder, plan);
  TempDir streams;
  write_file(streams / "in", answers);
  const int in = ::open((streams / "in").c_str(), O_RDONLY);
  const int out = ::open((streams / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ProgramEnd end;
  {
    PipeKeyboard keyboard(in);
    PlainDisplay display(out);
    FileTable files(limited);
    SeededSource seeded(seed);
    end = run_dialogue(Machine{display, keyboard, seeded, seeded, files}, dialogue);
  }
  ::close(in);
  ::close(out);
  Ending ending{end.status, end.reason.empty() ? "" : std::string(program) + ": " + end.reason + "\n",
                read_file(streams / "out"), {}};
  for (const std::string& name : folder.names()) ending.files[name] = *folder.contents(name);
  return ending;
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
  for (const std::string& name : file_names(folder.path())) ending.files[name] = read_file(folder / name);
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

TEST(InProcessFileFaults, CourseMakerEndsAsUnderTheKernelsLimit) {
  FaultFolder source;
  Files start;
  start[std::string(library::kHeaderFileName)] = source.series().header_file();
  for (int course = 1; course <= 8; ++course)
    start[library::file_name(course)] = source.series().library_file(course);
  // The seed makes the random choice the same in both runs.
  for (std::int64_t limit : {500, 40000, 120000}) {
    SCOPED_TRACE(limit);
    Ending kernel = as_process(start, auto_series_answers(), limit, KRSXMAK_PATH, {"--seed", "3"});
    ASSERT_EQ(kernel.status, 1) << kernel.err;
    expect_alike(kernel, in_process(start, auto_series_answers(), limit, "KRSXMAK",
                                    [](Console& console) { CourseMaker(console).run(); }, 3));
  }
}

}  // namespace
}  // namespace krsx::test
