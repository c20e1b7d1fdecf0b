// The course maker as the unit tests see it: its shared state to set up and read, and the
// procedures that a test runs one at a time, as the dialogue would call them.
#pragma once

#include "course_maker/course_maker.h"

namespace krsx::test {

class CourseMakerProbe {
 public:
  explicit CourseMakerProbe(CourseMaker& maker) : state(maker.state_), maker_(maker) {}

  CourseMaker::State& state;

  void copy_header_file() { maker_.copy_header_file(); }
  void copy_section_header() { maker_.copy_section_header(); }
  void finish_section() { maker_.finish_section(); }
  void read_piece_codes() { maker_.read_piece_codes(); }
  void random_choice() { maker_.random_choice(); }
  void reverse_preference() { maker_.reverse_preference(); }
  void load_piece() { maker_.load_piece(); }
  void write_direction_section() { maker_.write_direction_section(); }
  void sequential_step() { maker_.sequential_step(); }
  bool connection_test() { return maker_.connection_test(); }
  bool open_candidate_library() { return maker_.open_candidate_library(); }
  bool repeat_check() { return maker_.repeat_check(); }

 private:
  CourseMaker& maker_;
};

}  // namespace krsx::test
