// CourseMaker: the course maker KRSXMAK. It asks how many library files exist, checks the output
// file KRSX.MAK and the header file KRSXLIB.HED, copies the header file into KRSX.MAK and builds
// eight courses. For each course the piece search lets the user pick ten connecting pieces from
// the library files KRSXLIB.Mnn (file 1) and writes the course's map section into KRSX.MAK
// (file 2); the direction pass then writes its direction section from the same ten pieces.
//
// The procedures take no arguments and work on the shared state below, which keeps the names of
// the dialogue's own state. KRSX.MAK is marked unfinished from the moment it is opened for
// writing until its last course is written, so that any abnormal end removes it. A library file
// shorter than a complete one is reported and passed over, never read or deleted. A position at
// which no piece can ever fit ends the run (status 1, KRSX.MAK removed) instead of searching for
// ever. The dialogue ends by end_program(), failures by fail().
//
// An option adds to a run without changing its dialogue, screens or KRSX.MAK: a plan file,
// written once the series is finished (formats/plan.h). A seeded run (--seed) is the program
// frame's business: it gives the console a seeded clock and random source; the seed is known
// here only to be named in the plan.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "formats/plan.h"
#include "formats/tiles.h"

namespace krsx {

namespace test {
class CourseMakerProbe;
}

struct CourseMakerOptions {
  // Where the plan of a finished series goes, relative to the program's folder. An earlier file
  // of that name is replaced only then; a run that ends otherwise leaves no plan.
  std::optional<std::string> plan_file;
  // The seed that the console's clock and random source were made from, if any.
  std::optional<std::uint32_t> seed;
};

class CourseMaker {
 public:
  explicit CourseMaker(Console& console, CourseMakerOptions options = {});
  void run();

  // One row of the course plan: the piece chosen for a course position.
  struct PlanRow {
    int library_number = 0;
    int piece_number = 0;
    int piece_code = 0;
    // The mirror toggle before and after the piece was loaded for the preview.
    int toggle_before_load = 0;
    int toggle_after_load = 0;
  };
  static constexpr int kPositions = 10;
  static constexpr int kHistoryPlaces = 80;

  // The dialogue's file numbers. File 1 is read: KRSXLIB.HED while it is copied, then the
  // library file of a candidate. File 2 is KRSX.MAK, the series being written.
  static constexpr int kInput = 1;
  static constexpr int kOutput = 2;

  // Which pass of a course the procedures are in (the old program's stage 0, 1 and 2).
  enum class Stage {
    first_piece = 0,  // the search for position 1, before a piece is accepted: piece 0 only
    search = 1,       // the search for positions 2 to 10
    direction = 2,    // the direction pass: the chosen pieces again, from the direction library
  };

  // A candidate as the search remembers it: which piece and which way round.
  struct Candidate {
    int library_number = 0;
    int piece_number = 0;
    int reverse_flag = 0;
    bool operator==(const Candidate&) const = default;
  };

  // The state that the main routine and its procedures share, with the names of the dialogue's
  // own state.
  struct State {
    // Main routine.
    float library_count = 0;
    std::string output_file_name;
    bool output_existed = false;
    std::string answer;
    std::int64_t output_position = 1;
    int header_chunk_size = 64;
    std::string library_file_name;
    char name_character = 'o';
    int course_number = 0;
    Stage stage = Stage::first_piece;
    int section_offset = 0;
    int preview_line = 20;
    int series_piece_count = 0;
    bool auto_flag = false;
    tiles::MirrorToggle mirror_toggle;
    int piece_number = 0;
    std::array<PlanRow, kPositions + 1> course_plan{};  // places 1 to 10

    // Course file assembly.
    std::int64_t length_field_position = 0;

    // Piece search.
    int course_position = 0;
    int library_number = 0;
    int reverse_flag = 1;
    std::string label;
    std::string entry_code;
    std::string exit_code;
    std::string exit_code_used;
    std::string previous_exit_code = "000";
    std::array<int, kHistoryPlaces + 1> series_history{};  // places 1 to 80
    int pieces_shown = 0;
    std::optional<Candidate> first_skipped;
    std::int64_t saved_output_position = 0;
    int saved_pieces_shown = 0;
    int saved_preview_line = 0;
    // The sequential step is a fixed cycle: meeting a state again without having shown anything
    // means that nothing at this position will ever fit.
    std::vector<bool> round_states_seen;
    // Auto mode draws at random, so it cannot see a round; after kUnfitDrawsBeforeCheck draws
    // that do not fit at one position, every library, piece and orientation is checked once.
    int unfit_draws = 0;
    bool fit_checked = false;
    // File 1 holds the complete library library_file_name, opened for a candidate, and the run
    // has not waited for the user since: a next candidate from it needs no new open or length.
    bool candidate_library_open = false;

    // Random piece choice.
    int repeat_count = 0;
    int history_window_start = 0;

    // Piece loading: the colour digits of the row being drawn.
    std::string colour_digits;

    // The pieces of the courses made so far, for the plan file.
    plan::Series series_plan{};
  };

  // What the run has decided so far; the course plan of the course being made among it.
  const State& state() const { return state_; }

 private:
  // The unit tests set up a state and run one procedure at a time, as the dialogue does.
  friend class test::CourseMakerProbe;

  static constexpr int kUnfitDrawsBeforeCheck = 200;

  // Main routine.
  void show_banner();
  void ask_library_count();
  bool check_output_file();  // false: start again at the library count
  void check_header_file();
  void start_output();
  void show_legend();
  void make_course();
  [[noreturn]] void finish_series();

  // Course file assembly.
  void copy_header_file();
  void copy_section_header();
  void write_direction_section();
  void finish_section();

  // Piece search.
  void search_course();
  void start_search();
  void start_position();
  void find_candidate();
  bool test_next_candidate();  // false: the candidate was passed over
  void choose_candidate();
  void sequential_step();
  bool open_candidate_library();
  void read_piece_codes();
  bool connection_test();
  void show_candidate();
  bool decide();  // true: the candidate is accepted
  void show_menu();
  void confirm_quit();  // returns only when the user changes their mind
  bool jump();          // false: the number is refused
  void skip_candidate();
  void restore_saved_place();
  void undo_candidate();
  void accept_candidate();
  Candidate current_candidate() const;
  void note_round_state();
  [[noreturn]] void end_without_candidate();

  // Random piece choice.
  void random_choice();
  int draw_value();
  void reverse_preference();
  bool repeat_check();  // false: refused as a repeat
  void check_any_piece_fits();

  // Piece loading and encoding.
  void load_piece();
  void draw_preview_line();
  // The label shown for a piece: "M_LIB M05-3" in the search (pass 'M'), "V_LIB M05-3" in the
  // direction pass (pass 'V').
  static std::string piece_label(char pass, int library_number, int piece_number);

  // Course plans.
  void record_course_plan();
  void write_plan_file();
  // The plan file is written beside files 1 and 2, which stay open until the end.
  static constexpr int kPlanFileNumber = 3;

  Console& console_;
  CourseMakerOptions options_;
  State state_;
};

}  // namespace krsx
