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
#include "formats/series.h"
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
  static constexpr int kPositions = plan::kPositions;
  static constexpr int kHistoryPlaces = plan::kCourses * kPositions;  // every piece of a series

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
  // own state, grouped by the procedures that use it most. Positions in files are 1-based.
  struct State {
    // The dialogue (main_routine.cc).
    float library_count = 0;           // library files KRSXLIB.M01 up, as typed (7.5 passes too)
    std::string output_file_name;      // "KRSX.MAK"
    bool output_existed = false;       // KRSX.MAK was there before the run (and is replaced)
    std::string answer;                // the last answer typed
    int course_number = 0;             // the course being made, 1 to 8
    Stage stage = Stage::first_piece;  // which pass of the course
    bool auto_flag = false;            // AUTO: the rest of this course is drawn at random

    // Output: KRSX.MAK, file 2 (course_file.cc, piece_loader.cc).
    std::int64_t output_position = 1;        // where the next byte of KRSX.MAK goes
    int header_chunk_size = 64;              // bytes of KRSXLIB.HED copied at a time
    char name_character = 'o';               // replaces a section name's last character
    int section_offset = 0;                  // 0: map library; library::kDirectionOffset: direction
    std::int64_t length_field_position = 0;  // the length field of the section being written
    tiles::MirrorToggle mirror_toggle;       // the tile mirror's turn, for reversed pieces

    // Search: the candidates of one course, file 1 (piece_search.cc).
    std::string library_file_name;  // the file open as file 1 (KRSXLIB.HED, then KRSXLIB.Mnn)
    int course_position = 0;        // the position being filled, 1 to 10 (the candidate's)
    int library_number = 0;         // the candidate's library
    int piece_number = 0;           // the candidate's piece, 0 to 9
    int reverse_flag = 1;           // 1: the candidate is taken reversed (mirrored); 0: as stored
    std::string label;              // the candidate's label, "M_LIB M05-3"
    std::string entry_code;         // the candidate's lane codes as stored in its header line
    std::string exit_code;
    std::string exit_code_used;              // its exit code the way round it is taken
    std::string previous_exit_code = "000";  // the last accepted piece's, which the next must meet
    int series_piece_count = 0;              // pieces of the series so far, the candidate included
    std::array<int, kHistoryPlaces + 1> series_history{};  // their piece codes, places 1 to 80
    std::optional<Candidate> first_skipped;  // the first candidate skipped at this position
    // The place before the candidate's rows, which a skip goes back to: its rows are written to
    // KRSX.MAK and drawn before the user answers (show_candidate, restore_saved_place).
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

    // Random draws in AUTO (random_choice.cc).
    int repeat_count = 0;          // draws in a row refused as repeats of the series' pieces
    int history_window_start = 0;  // series_history places up to this one are no longer checked

    // The preview (piece_loader.cc).
    int preview_line = 20;  // the graphics line the next row of the preview goes to
    int pieces_shown = 0;   // candidates drawn in this course's strip, the current included
    // The colours (0 to 7) of the row being drawn, one a cell.
    std::array<std::uint8_t, series::kCells> preview_colours{};

    // Plan: the pieces chosen (series_plan.cc, and the direction pass).
    std::array<PlanRow, kPositions + 1> course_plan{};  // this course's, places 1 to 10
    plan::Series series_plan{};                         // the courses made so far, for the plan
    bool auto_used = false;  // AUTO finished some course: the plan names the seed it drew from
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
  void check_file_names();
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
  void show_search_count();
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

  Console& console_;
  CourseMakerOptions options_;
  State state_;
};

}  // namespace krsx
