// The end of input at every prompt of both programs, as when a script of answers runs out or
// the person closes the input. A prompt inside the dialogue ends the run as a failure (status 1,
// a message on standard error) and removes the output file being made; a key wait just before
// the program ends takes the end of input as that key. In every case the files finished before
// stay, the earlier files that the dialogue had not yet reached stay as they were, and no
// unfinished output remains.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/faults_fixture.h"
#include "generator/damage.h"

namespace krsx::test {
namespace {

const char kInputEnded[] = "the input ended before the run was finished";

struct InputEnd {
  std::string name;
  std::function<void(FaultFolder&)> set_up;
  std::string answers;  // then the input ends
  int status;
  std::string message = {};  // on standard error after a dialogue's own end
};

void run_input_end(const std::string& program, const char* program_name, const InputEnd& end,
                   const generator::Damage& damage = {}) {
  SCOPED_TRACE(end.name);
  FaultFolder folder(7, damage);
  end.set_up(folder);
  RunResult result = run_in(folder.path(), program, end.answers);
  EXPECT_EQ(result.status, end.status) << result.err;
  if (end.status == 1) {
    EXPECT_EQ(result.err, std::string(program_name) + ": " + kInputEnded + "\n");
  } else {
    EXPECT_EQ(result.err, end.message.empty() ? "" : program_name + (": " + end.message) + "\n");
  }
  folder.check_files();
}

std::string blank_lines(int count) { return std::string(count, '\n'); }

TEST(LibraryMakerInputEnd, AtEveryPrompt) {
  std::vector<InputEnd> ends = {
      {"series question",
       [](FaultFolder& f) {
         f.put_series();
         f.put_earlier_libraries();
       },
       "", 1},
      {"series question again after an empty answer",
       [](FaultFolder& f) {
         f.put_series();
         f.put_earlier_libraries();
       },
       "\n", 1},
      // The missing KRSX.LB5 is reported and the empty file its opening made is gone again.
      {"key after a missing series file",
       [](FaultFolder& f) {
         f.put_series();
         f.put_earlier_libraries();
       },
       "5\n", 1},
  };
  for (int course = 1; course <= 8; ++course) {
    ends.push_back({"question of course " + std::to_string(course),
                    [course](FaultFolder& f) {
                      f.put_series();
                      f.put_earlier_libraries();
                      f.expect_converted(course - 1);
                    },
                    "0\n" + blank_lines(course - 1), 1});
  }
  for (const InputEnd& end : ends) run_input_end(KRSXLIB_PATH, "KRSXLIB", end);
}

// The library file with the map error is half written while the question waits.
TEST(LibraryMakerInputEnd, AtTheMapErrorQuestion) {
  generator::Damage damage;
  EXPECT_TRUE(generator::add_damage(damage, "map-error=md2:300"));
  run_input_end(KRSXLIB_PATH, "KRSXLIB",
                {"map error question",
                 [](FaultFolder& f) {
                   f.put_series();
                   f.put_earlier_libraries();
                   f.expect_converted(1);  // the earlier KRSXLIB.M02 stays
                 },
                 "0\n\n\n", 1},
                damage);
}

TEST(CourseMakerInputEnd, AtEveryPrompt) {
  auto libraries = [](FaultFolder& f) { f.put_library_set(); };
  auto libraries_and_earlier_series = [](FaultFolder& f) {
    f.put_library_set();
    f.put("KRSX.MAK", "an earlier series");
  };
  std::vector<InputEnd> ends = {
      {"library count", libraries_and_earlier_series, "", 1},
      {"library count again after a count out of range", libraries, "7\n", 1},
      {"create question, earlier series kept", libraries_and_earlier_series, "8\n", 1},
      // The check makes no file.
      {"create question, no earlier series", libraries, "8\n", 1},
      {"library count after the answer N", libraries_and_earlier_series, "8\nN\n", 1},
      // The missing header file is reported; the end of input is the key that ends the run.
      {"key after a missing header file",
       [](FaultFolder& f) {
         for (int course = 1; course <= 8; ++course)
           f.put(library::file_name(course), f.series().library_file(course));
       },
       "8\nY\n", 0, "no KRSXLIB.HED here: run KRSXLIB first to make the library files"},
      // The earlier series stays until a new one is whole.
      {"quit confirmation", libraries_and_earlier_series, "8\nY\nQ\n", 1},
      {"closing key",
       [&](FaultFolder& f) {
         libraries_and_earlier_series(f);
         f.expect_some("KRSX.MAK");
       },
       "8\nY\n" + std::string("A\nA\nA\nA\nA\nA\nA\nA\n"), 0},
  };
  for (int course : {1, 2, 5, 8}) {
    std::string autos;
    for (int i = 1; i < course; ++i) autos += "A\n";
    ends.push_back({"menu of course " + std::to_string(course),
                    // The answer Y asked to replace it, which happens once the new one is whole.
                    libraries_and_earlier_series, "8\nY\n" + autos, 1});
  }
  // In the middle of a course picked by hand: three pieces taken, the fourth offered.
  ends.push_back(
      {"menu at the fourth piece", [&](FaultFolder& f) { libraries(f); }, "8\nY\nY\nY\nY\n", 1});
  for (const InputEnd& end : ends) run_input_end(KRSXMAK_PATH, "KRSXMAK", end);
}

}  // namespace
}  // namespace krsx::test
