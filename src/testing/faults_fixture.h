// The folder a fault test runs a program in: a generated series, or the library file set made
// from it, beside files of an earlier run that the program must leave alone unless the dialogue
// asked to replace them. Every file is known by name and bytes, so a test states exactly which
// files remain and checks each of them byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/library.h"
#include "testing/library_expect.h"
#include "testing/process.h"

namespace krsx::test {

// The answers of a whole KRSXLIB run on series 0 that converts every course.
inline std::string convert_all_answers() { return "0\n" + std::string(8, '\n'); }
// The answers of a whole KRSXMAK run: count 8, create, AUTO for every course, the closing key.
inline std::string auto_series_answers() { return "8\nY\nA\nA\nA\nA\nA\nA\nA\nA\n\n"; }

class FaultFolder {
 public:
  explicit FaultFolder(std::uint32_t seed = 7, const generator::Damage& damage = {})
      : series_(seed, damage) {}

  const GeneratedSeries& series() const { return series_; }
  const TempDir& dir() const { return dir_; }
  std::filesystem::path path() const { return dir_.path(); }

  void put(const std::string& name, const std::string& bytes) {
    write_file(dir_ / name, bytes);
    expected_[name] = bytes;
  }
  // The file must be gone at the end.
  void gone(const std::string& name) { expected_.erase(name); }
  void expect(const std::string& name, const std::string& bytes) { expected_[name] = bytes; }
  // The file must be there, whatever it holds (a series made by random choice).
  void expect_some(const std::string& name) { expected_[name] = std::nullopt; }

  void put_series() { put("KRSX.LB0", series_.file.bytes); }
  // Files of an earlier conversion that differ from what this series gives.
  void put_earlier_libraries() {
    put(std::string(library::kHeaderFileName), "earlier header file");
    for (int course = 1; course <= 8; ++course)
      put(library::file_name(course), "earlier library " + std::to_string(course));
  }
  // What the library maker writes for the series: the input of the course maker.
  void put_library_set() {
    put(std::string(library::kHeaderFileName), series_.header_file());
    for (int course = 1; course <= 8; ++course)
      put(library::file_name(course), series_.library_file(course));
  }
  // The header file and the first `courses` library files as this series gives them.
  void expect_converted(int courses) {
    expect(std::string(library::kHeaderFileName), series_.header_file());
    for (int course = 1; course <= courses; ++course)
      expect(library::file_name(course), series_.library_file(course));
  }

  // Every regular file of the folder is an expected one with its bytes, and no other is there.
  void check_files() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expected_) names.push_back(name);
    EXPECT_EQ(file_names(dir_.path()), names);
    for (const auto& [name, bytes] : expected_) {
      if (!bytes || !std::filesystem::is_regular_file(dir_ / name)) continue;
      EXPECT_TRUE(read_file(dir_ / name) == *bytes) << name << " has other bytes";
    }
  }

 private:
  GeneratedSeries series_;
  TempDir dir_;
  std::map<std::string, std::optional<std::string>> expected_;
};

}  // namespace krsx::test
