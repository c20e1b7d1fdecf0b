/*
 * Generates two course series, writes each as a file and runs the library maker on it, stopping at
 * the first run that fails.
 */
#include "testing/demo_libraries.h"

#include "generator/series_file.h"
#include "generator/series_model.h"
#include "testing/process.h"

namespace krsx::test {

::testing::AssertionResult write_demo_libraries(
    const std::filesystem::path& folder, const std::string& library_maker,
    const std::function<void(std::string& row)>& row_edit) {
  // Digit 0 takes seed 1 and digit 1 takes seed 2; the digit also names the file and answers the
  // maker's first question.
  for (int digit = 0; digit < 2; ++digit) {
    generator::Series series = generator::make_series(static_cast<std::uint32_t>(1 + digit));
    // The edit must come before to_bytes, or the file would hold the unchanged rows.
    if (row_edit)
      for (auto& course : series.courses)
        for (auto& row : course.map.rows) row_edit(row);
    write_file(folder / ("KRSX.LB" + std::to_string(digit)), generator::to_bytes(series));
    // The series digit, then Enter for each of the eight courses.
    RunResult converted =
        run_in(folder, library_maker,
               answer_lines({std::to_string(digit), "", "", "", "", "", "", "", ""}));
    if (converted.status != 0)
      return ::testing::AssertionFailure()
             << "KRSXLIB on series " << digit << ": " << converted.err;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace krsx::test
