// krsxtool build on arbitrary course plans: the plan reader, the piece checks and the series
// builder see texts they did not expect, over a fixed library file set in the scratch folder.
//
// Input: the plan text. The set is the demo's (KRSXLIB.HED and KRSXLIB.M01 to M16 from the
// generator's seeds 1 and 2), with KRSXLIB.M17 cut short and KRSXLIB.M18 empty. Findings: a
// build that writes a file with faults or none without, a written file that is not a whole
// series, and a sound plan that does not read back the same once written.
//
// krsxtool reads and writes real files, so this target has a real folder of its own (in memory
// where the system offers /dev/shm), filled once; each input only rewrites PLAN and removes the
// series file before the build.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "formats/library.h"
#include "formats/plan.h"
#include "generator/series_model.h"
#include "tool/commands.h"
#include "tool/library_builder.h"

namespace {

// Kept for the whole process (never destroyed, so that the removal at exit can still name it).
const std::filesystem::path& disk_folder() {
  static const std::filesystem::path* const folder = [] {
    const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "krsx-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return new std::filesystem::path(pattern);
  }();
  static const bool removed_at_exit = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    });
    return true;
  }();
  (void)removed_at_exit;
  return *folder;
}

void put_file(const std::string& name, std::string_view bytes) {
  std::FILE* file = std::fopen((disk_folder() / name).c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
    std::abort();
  if (std::fclose(file) != 0) std::abort();
}

void put_library_set() {
  for (int digit : {0, 1}) {
    const krsx::tool::LibrarySet set =
        krsx::tool::build_library_set(krsx::generator::make_series(digit + 1));
    if (digit == 0) put_file(std::string(krsx::library::kHeaderFileName), set.header_file);
    for (int course = 1; course <= 8; ++course) {
      put_file(krsx::library::file_name(krsx::library::library_number(digit, course)),
               set.libraries[static_cast<std::size_t>(course - 1)]);
    }
    if (digit == 0) put_file("KRSXLIB.M17", set.libraries[0].substr(0, 20000));
  }
  put_file("KRSXLIB.M18", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool set_up = [] {
    put_library_set();
    return true;
  }();
  (void)set_up;
  const std::filesystem::path& folder = disk_folder();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  put_file("PLAN", text);
  const std::filesystem::path output = folder / "KRSX.MAK";
  std::filesystem::remove(output);

  std::ostringstream out, err;
  const int status = krsx::tool::build_command(
      {(folder / "PLAN").string(), folder.string(), "-o", output.string()}, out, err);
  const bool written = std::filesystem::exists(output);
  if ((status == 0) != written || (status != 0 && status != 1)) std::abort();
  // No unfinished new file (KRSX.MAK.part-PID) is left beside the output.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("KRSX.MAK.part")) std::abort();
  // A series of eight courses of 510 rows, two sections each: at least the header file and
  // 16 x (32 + 3060) bytes.
  if (written && std::filesystem::file_size(output) < 16 * (32 + 3060)) std::abort();

  const krsx::plan::Reading reading = krsx::plan::read(text);
  if (!reading.sound()) {
    // A plan that does not read is refused with the place of each fault, or, when it is plainly
    // no text (or a series, header or library file), as not a course plan.
    const std::string report = err.str();  // the faults are diagnostics: standard error
    if (status != 1) std::abort();
    if (report.find(": line ") == std::string::npos &&
        report.find("no line gives") == std::string::npos &&
        report.find(": not a course plan") == std::string::npos)
      std::abort();
  }
  if (reading.sound()) {
    const krsx::plan::Reading again = krsx::plan::read(krsx::plan::write(reading.series));
    if (!again.sound() || again.series != reading.series) std::abort();
  }
  return 0;
}
