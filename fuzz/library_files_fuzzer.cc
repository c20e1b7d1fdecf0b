// The course maker on arbitrary library files: the header copy, the piece header lines, the
// connection test, the piece loader and the random choice all see bytes they did not expect.
//
// Input: four control bytes, then parts separated by the line "@@KRSX@@\n": the first part is
// KRSXLIB.HED, the next ones KRSXLIB.M01, KRSXLIB.M02, ... (at most eight). An earlier KRSX.MAK
// is there when control byte 0 is odd. Control byte 1 chooses the library count (8 to 11, so
// some libraries are missing) and whether the run is manual or AUTO from its first candidate;
// bytes 2 and 3 choose the menu answers: "Y" (take), "" (next), a JUMP number, "A", "Q" followed
// by "N" or "Y". The script is bounded; its end is the end of input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "course_maker/course_maker.h"
#include "formats/library.h"
#include "fuzz/fuzz_run.h"

namespace {

constexpr std::size_t kControlBytes = 4;
constexpr std::string_view kSeparator = "@@KRSX@@\n";
constexpr int kMaxLibraries = 8;
constexpr int kMenuAnswers = 120;

std::vector<std::string_view> split_parts(std::string_view rest) {
  std::vector<std::string_view> parts;
  while (parts.size() < 1 + kMaxLibraries) {
    std::size_t at = rest.find(kSeparator);
    if (at == std::string_view::npos) {
      parts.push_back(rest);
      break;
    }
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kSeparator.size());
  }
  return parts;
}

std::vector<std::string> answers_for(std::string_view control) {
  unsigned mode = control.size() > 1 ? static_cast<unsigned char>(control[1]) : 0u;
  std::vector<std::string> answers = {std::to_string(8 + mode % 4)};
  // The YES/NO/QUIT question; a first "N" asks for the count again.
  if (mode & 0x80) {
    answers.push_back("N");
    answers.push_back("8");
  }
  answers.push_back("Y");
  static const std::vector<std::string> manual = {"Y",  "Y", "Y", "",  "",  "y", "N", "3",
                                                  "99", "A", "Q", "N", "Q", "Y", "",  "Y"};
  static const std::vector<std::string> automatic = {"A", "A", "A", "", "Y", "A", "A", "Q"};
  krsx::fuzz::AnswerPicker picker(control.substr(std::min<std::size_t>(2, control.size())));
  const auto& choices = (mode & 0x04) ? automatic : manual;
  for (int i = 0; i < kMenuAnswers; ++i) answers.push_back(picker.pick(choices));
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view control = input.substr(0, std::min(size, kControlBytes));
  std::vector<std::string_view> parts = split_parts(input.substr(control.size()));

  krsx::fuzz::empty_scratch_folder();
  krsx::fuzz::put_file(std::string(krsx::library::kHeaderFileName), parts[0]);
  for (std::size_t i = 1; i < parts.size(); ++i)
    krsx::fuzz::put_file(krsx::library::file_name(static_cast<int>(i)), parts[i]);
  if (!control.empty() && (data[0] & 1)) krsx::fuzz::put_file("KRSX.MAK", "an earlier series");

  std::uint32_t seed = 0;
  for (char c : control) seed = seed * 257 + static_cast<unsigned char>(c);
  krsx::fuzz::run_headless(answers_for(control), seed,
                           [](krsx::Console& console) { krsx::CourseMaker(console).run(); });
  return 0;
}
