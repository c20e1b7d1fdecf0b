// The library maker on arbitrary series files: the section scanner, the grid decoder, the piece
// cutter and the lane check all see bytes they did not expect.
//
// Input: two control bytes, then the series file KRSX.LB0. The control bytes choose the answers:
// after the series digit 0 come up to 40 answers, each an empty line (convert / go on), "N"
// (skip the course), "Q" or "q" (quit, also at a map error) or "y"; then the script, and so the
// input, ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_run.h"
#include "library_maker/library_maker.h"

namespace {

constexpr std::size_t kControlBytes = 2;
constexpr int kAnswers = 40;

std::vector<std::string> answers_for(std::string_view control) {
  static const std::vector<std::string> choices = {"",  "",  "", "",  "", "N", "n", "y",
                                                   "Q", "q", "", "N", "", "",  "",  ""};
  krsx::fuzz::AnswerPicker picker(control);
  std::vector<std::string> answers = {"0"};
  // Mostly "go on", so that most inputs reach every course.
  for (int i = 0; i < kAnswers; ++i) answers.push_back(picker.pick(choices));
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view control = input.substr(0, std::min(size, kControlBytes));
  std::string_view series = input.substr(control.size());

  krsx::fuzz::empty_scratch_folder();
  krsx::fuzz::put_file("KRSX.LB0", series);
  std::uint32_t seed =
      control.size() == kControlBytes ? static_cast<std::uint32_t>(data[0]) << 8 | data[1] : 0;
  krsx::fuzz::run_headless(answers_for(control), seed,
                           [](krsx::Console& console) { krsx::LibraryMaker(console).run(); });
  return 0;
}
