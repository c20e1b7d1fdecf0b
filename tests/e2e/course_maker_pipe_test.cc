// KRSXMAK run as a user runs it: answers through a pipe, in a temporary folder, on library files
// that KRSXLIB made from generated series. The series file it writes is compared byte for byte
// with one made directly from the library files and the pieces the run offered and accepted.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/library_fixture.h"
#include "formats/library.h"
#include "formats/rle.h"
#include "formats/series.h"
#include "formats/tiles.h"
#include "testing/course_maker_dialogue.h"
#include "testing/library_expect.h"
#include "testing/process.h"

namespace krsx::test {
namespace {

constexpr int kLibraries = 16;

bool has(const std::filesystem::path& path) { return std::filesystem::exists(path); }

// A candidate as the transcript shows it: its label, and REVERSE lines while it is loaded.
struct Offer {
  int library = 0;
  int piece = 0;
  bool reversed = false;
  bool operator==(const Offer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Offer& o) {
  return out << "M" << o.library << "-" << o.piece << (o.reversed ? " REVERSE" : "");
}

// The last candidate loaded in a stretch of transcript, if any.
std::optional<Offer> last_offer(const std::string& text, const std::string& kind = "M_LIB M") {
  const std::size_t at = text.rfind(kind);
  if (at == std::string::npos) return std::nullopt;
  const std::string label = text.substr(at + kind.size(), 4);  // "05-3"
  Offer offer{std::stoi(label.substr(0, 2)), label[3] - '0', false};
  const std::size_t line_end = text.find('\n', at);
  const std::size_t next_end = text.find('\n', line_end + 1);
  offer.reversed =
      text.substr(line_end + 1, next_end - line_end - 1).find("REVERSE") != std::string::npos;
  return offer;
}

struct DecodedSection {
  std::string header;
  std::vector<std::string> rows;
  std::size_t data_bytes = 0;
};

// The section of the series file with the given name, its grid decoded.
DecodedSection decode_section(const std::string& file, const std::string& name, std::size_t from) {
  DecodedSection section;
  const std::size_t at = file.find(name, from);
  if (at == std::string::npos) return section;
  section.header = file.substr(at, series::kSectionHeaderBytes);
  rle::GridDecoder decoder;
  std::size_t next = at + series::kSectionHeaderBytes;
  while (section.rows.size() < series::kGridRows && next < file.size()) {
    const auto status = decoder.feed(static_cast<std::uint8_t>(file[next++]));
    if (status == rle::GridDecoder::Status::overshoot) break;
    if (status == rle::GridDecoder::Status::row_complete)
      section.rows.push_back(decoder.take_row());
  }
  section.data_bytes = next - at - series::kSectionHeaderBytes;
  return section;
}

// 137, 138 and 140 mirror into each other by a toggle that depends on the whole course; to tell
// which piece a block of rows came from they count as one tile.
std::string chain_blind(std::string row) {
  for (char& cell : row) {
    const auto code = static_cast<std::uint8_t>(cell);
    if (code == 137 || code == 140) cell = static_cast<char>(138);
  }
  return row;
}

// Which library piece, and which way round, each course position of a map grid holds.
std::vector<Offer> identify_plan(const std::vector<std::string>& rows,
                                 const std::function<std::string(int)>& library_bytes,
                                 int libraries) {
  std::vector<Offer> plan;
  for (int position = 1; position <= 10; ++position) {
    const int first_piece = position == 1 ? 0 : position == 10 ? 9 : 1;
    const int last_piece = position == 1 ? 0 : position == 10 ? 9 : 8;
    const std::size_t first_row = 50 * static_cast<std::size_t>(position - 1);
    std::optional<Offer> found;
    for (int library = 1; library <= libraries && !found; ++library) {
      const std::string bytes = library_bytes(library);
      for (int piece = first_piece; piece <= last_piece && !found; ++piece) {
        for (bool reversed : {false, true}) {
          bool same = true;
          tiles::MirrorToggle toggle;
          for (int row = 0; row < library::rows_in_piece(piece) && same; ++row) {
            std::string cells = bytes.substr(
                library::first_row_position(piece) - 1 + 27 * static_cast<std::size_t>(row), 27);
            if (reversed) cells = tiles::mirror_row(cells, tiles::RowKind::map, toggle);
            same = chain_blind(cells) == chain_blind(rows.at(first_row + row));
          }
          if (same) {
            found = Offer{library, piece, reversed};
            break;
          }
        }
      }
    }
    if (!found) return plan;
    plan.push_back(*found);
  }
  return plan;
}

class CourseMakerPipe : public ::testing::Test {
 protected:
  // Libraries 1 to 8 from series 1 (digit 0) and 9 to 16 from series 2 (digit 1).
  static void SetUpTestSuite() {
    source_ = new TempDir;
    for (int digit : {0, 1}) {
      GeneratedSeries series(static_cast<std::uint32_t>(digit + 1));
      write_file(*source_ / ("KRSX.LB" + std::to_string(digit)), series.file.bytes);
      RunResult made =
          run_in(source_->path(), KRSXLIB_PATH,
                 answer_lines({std::to_string(digit), "", "", "", "", "", "", "", ""}));
      ASSERT_EQ(made.status, 0) << made.err;
    }
  }
  static void TearDownTestSuite() { delete source_; }

  void SetUp() override {
    copy("KRSXLIB.HED");
    for (int library = 1; library <= kLibraries; ++library) copy(library::file_name(library));
  }
  void copy(const std::string& name) { write_file(dir / name, read_file(*source_ / name)); }

  std::string file(const std::string& name) { return read_file(dir / name); }
  std::function<std::string(int)> library_bytes() {
    return [this](int n) { return file(library::file_name(n)); };
  }
  std::string expected(const std::array<test::CourseShows, 8>& courses) {
    return test::expected_series(file("KRSXLIB.HED"), library_bytes(), courses);
  }
  // Entry and exit code of a piece as used.
  std::pair<std::string, std::string> codes(const Offer& offer) {
    const std::string bytes = file(library::file_name(offer.library));
    const std::string line = bytes.substr(library::header_line_position(offer.piece) - 1, 27);
    std::string entry = library::entry_code(line);
    std::string exit = library::exit_code(line);
    if (offer.reversed) return {library::reverse_code(entry), library::reverse_code(exit)};
    return {entry, exit};
  }
  // Every accepted piece of a course meets the one before it and leaves a lane open.
  void expect_connected(const std::vector<Offer>& plan) {
    std::string previous = "000";
    for (std::size_t i = 0; i < plan.size(); ++i) {
      const auto [entry, exit] = codes(plan[i]);
      EXPECT_TRUE(library::codes_connect(previous, entry)) << plan[i] << " after " << previous;
      EXPECT_NE(exit, "111") << plan[i];
      previous = exit;
    }
  }

  static TempDir* source_;
  TempDir dir;
};

TempDir* CourseMakerPipe::source_ = nullptr;

// Answers the count and the output check, then lets decide() answer every offer. decide gets the
// course, the position, how many menus the position has had and the offer on screen (nullopt
// when the menu came back for the same candidate). A QUIT is taken back at once. Returns what
// was shown, course by course.
using Decide = std::function<std::string(int, int, int, const std::optional<Offer>&)>;

std::array<test::CourseShows, 8> run_manual(PipeDialogue& dialogue, const Decide& decide) {
  std::array<test::CourseShows, 8> shown;
  EXPECT_TRUE(dialogue.read_until("? ").found);
  dialogue.answer(std::to_string(kLibraries));
  EXPECT_TRUE(dialogue.read_until("? ").found);
  dialogue.answer("Y");
  for (int course = 1; course <= 8; ++course) {
    for (int position = 1; position <= 10; ++position) {
      for (int offers = 0;; ++offers) {
        if (offers > 60) {
          ADD_FAILURE() << "course " << course << " position " << position << " never settles";
          return shown;
        }
        const PipeDialogue::Chunk chunk = dialogue.read_until("SELECT ? ");
        if (!chunk.found) {
          ADD_FAILURE() << "no menu at course " << course << " position " << position << "\n"
                        << dialogue.errors();
          return shown;
        }
        const std::optional<Offer> offer = last_offer(chunk.text);
        if (offer)
          shown[course - 1].push_back({offer->library, offer->piece, offer->reversed, false});
        const std::string answer = decide(course, position, offers, offer);
        dialogue.answer(answer);
        if (answer == "Q") {  // a change of mind: the menu comes back for the same candidate
          EXPECT_TRUE(dialogue.read_until("(Y/N)? ").found);
          dialogue.answer("N");
        }
        if (answer == "Y") {
          shown[course - 1].back().accepted = true;
          break;
        }
      }
    }
  }
  return shown;
}

TEST_F(CourseMakerPipe, ScriptedManualSeriesIsWrittenByteForByte) {
  PipeDialogue dialogue(dir.path(), KRSXMAK_PATH);
  std::optional<Offer> on_screen;
  const Decide decide = [&](int course, int position, int offers,
                            const std::optional<Offer>& offer) -> std::string {
    if (offer) on_screen = offer;
    switch (course) {
      case 1:  // every first offer
        return "Y";
      case 2:  // the second offer of every position, skipped by N and by the down-arrow key
        return offers == 0 ? (position % 2 ? "N" : "\x1f") : "Y";
      case 3:  // jumps at the three kinds of position, then the first offer
        if (offers == 0 && (position == 1 || position == 5 || position == 10)) {
          return position == 1 ? "12" : position == 5 ? "3" : "16";
        }
        return "Y";
      case 4:  // reversed pieces wherever they come within a few offers
        return on_screen->reversed || offers >= 6 ? "Y" : "N";
      case 5:  // answers that act as NEXT, a refused jump and a change of mind
        if (offers == 0) return "0";
        if (offers == 1) return "";
        if (offers == 2) return "99";
        if (offers == 3) return "Q";
        if (offers == 4) return "N";
        return "Y";
      default:  // 6 to 8: round the libraries, library after library
        if (offers == 0 && position == 1) return std::to_string(course + 4);
        return offers < (course + position) % 3 ? "N" : "Y";
    }
  };
  const auto shown = run_manual(dialogue, decide);
  ASSERT_TRUE(dialogue.read_until("終了しました").found) << dialogue.errors();
  dialogue.answer("");
  EXPECT_EQ(dialogue.finish(), 0) << dialogue.errors();

  EXPECT_EQ(test::difference(file("KRSX.MAK"), expected(shown)), "");
  int reversed = 0;
  for (const auto& course : shown) {
    std::vector<Offer> plan;
    for (const auto& s : course) {
      if (s.accepted) plan.push_back({s.library, s.piece, s.reversed});
      reversed += s.reversed && s.accepted;
    }
    ASSERT_EQ(plan.size(), 10u);
    expect_connected(plan);
  }
  EXPECT_GT(reversed, 8);
  EXPECT_EQ(shown[2][1].library, 12);  // the jump at position 1 of course 3
}

TEST_F(CourseMakerPipe, RoundTripGivesBackTheGridsOfTheSourceSeries) {
  PipeDialogue dialogue(dir.path(), KRSXMAK_PATH);
  const Decide decide = [](int course, int position, int offers,
                           const std::optional<Offer>& offer) -> std::string {
    if (position == 1 && offers == 0 && course != 1) return std::to_string(course);
    const int piece = position == 1 ? 0 : position == 10 ? 9 : position - 1;
    return offer && *offer == Offer{course, piece, false} ? "Y" : "N";
  };
  run_manual(dialogue, decide);
  ASSERT_TRUE(dialogue.read_until("終了しました").found) << dialogue.errors();
  dialogue.answer("");
  ASSERT_EQ(dialogue.finish(), 0) << dialogue.errors();

  const std::string out = file("KRSX.MAK");
  std::string header = file("KRSXLIB.HED");
  header[7] = 'o';
  EXPECT_EQ(out.substr(0, header.size()), header);
  const GeneratedSeries source(1);
  std::size_t from = header.size();
  for (int course = 1; course <= 8; ++course) {
    for (bool map : {true, false}) {
      const generator::Course& source_course = source.model.courses[course - 1];
      const generator::Grid& grid = map ? source_course.map : source_course.direction;
      const std::string name =
          series::section_name(map ? series::GridKind::map : series::GridKind::direction, course);
      ASSERT_EQ(out.substr(from, 8), name);
      const DecodedSection section = decode_section(out, name, from);
      EXPECT_EQ(section.rows, grid.rows) << name;
      EXPECT_EQ(section.header.substr(0, 18), grid.header.substr(0, 18)) << name;
      EXPECT_EQ(section.header.substr(20), grid.header.substr(20)) << name;
      EXPECT_EQ(series::read_length_field(section.header.substr(18, 2)), section.data_bytes)
          << name;
      from += series::kSectionHeaderBytes + section.data_bytes;
    }
  }
  EXPECT_EQ(from, out.size());
}

TEST_F(CourseMakerPipe, AutoSeriesConnectsEveryPieceAndRepeatsNone) {
  std::vector<std::string> answers = {std::to_string(kLibraries), "Y"};
  for (int course = 1; course <= 8; ++course) answers.push_back("A");
  answers.push_back("");
  const RunResult run = run_in(dir.path(), KRSXMAK_PATH, answer_lines(answers));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("手詰まり"), std::string::npos);

  const std::string out = file("KRSX.MAK");
  std::vector<std::vector<Offer>> plans;
  for (int course = 1; course <= 8; ++course) {
    const DecodedSection map =
        decode_section(out, series::section_name(series::GridKind::map, course), 0);
    ASSERT_EQ(map.rows.size(), 510u) << course;
    plans.push_back(identify_plan(map.rows, library_bytes(), kLibraries));
    ASSERT_EQ(plans.back().size(), 10u) << "course " << course << " holds a piece of no library";
  }
  std::array<test::CourseShows, 8> shown;
  std::set<int> codes_used;
  for (int course = 0; course < 8; ++course) {
    expect_connected(plans[course]);
    for (int position = 0; position < 10; ++position) {
      const Offer& piece = plans[course][position];
      const int code = (piece.library * 10 + piece.piece) * 2 + (piece.reversed ? 1 : 0);
      EXPECT_TRUE(codes_used.insert(code).second) << "repeated " << piece;
      shown[course].push_back({piece.library, piece.piece, piece.reversed, true});
    }
  }
  // Every byte, the 137/138/140 chain and the direction sections included.
  EXPECT_EQ(test::difference(out, expected(shown)), "");
}

struct ExitCase {
  const char* what;
  std::vector<std::string> answers;
  const char* earlier_output;  // nullptr: none
  bool remove_header;
  int status;
  std::optional<std::string> output_left;  // nullopt: no KRSX.MAK afterwards
  bool header_left;
};

TEST_F(CourseMakerPipe, EveryExitLeavesItsFiles) {
  const ExitCase cases[] = {
      {"count 0", {"0"}, nullptr, false, 0, std::nullopt, true},
      {"Q leaves no file", {"8", "Q"}, nullptr, false, 0, std::nullopt, true},
      {"Q keeps an earlier series", {"8", "q"}, "old", false, 0, "old", true},
      {"N leaves no file", {"8", "N", "0"}, nullptr, false, 0, std::nullopt, true},
      {"N keeps an earlier series", {"8", "n", "0"}, "old", false, 0, "old", true},
      {"missing header", {"8", "Y", ""}, nullptr, true, 0, std::nullopt, false},
      // Y asked to replace the earlier series; that happens only when a new one is whole.
      {"missing header keeps an earlier series", {"8", "Y", ""}, "old", true, 0, "old", false},
      {"QUIT in the search keeps an earlier series",
       {"8", "Y", "Y", "N", "Q", "Y"},
       "old",
       false,
       0,
       "old",
       true},
      {"input ends in the search", {"8", "Y", "Y", "Y"}, nullptr, false, 1, std::nullopt, true},
  };
  for (const ExitCase& c : cases) {
    TempDir here;
    write_file(here / "KRSXLIB.HED", file("KRSXLIB.HED"));
    for (int library = 1; library <= 8; ++library) {
      write_file(here / library::file_name(library), file(library::file_name(library)));
    }
    if (c.earlier_output) write_file(here / "KRSX.MAK", c.earlier_output);
    if (c.remove_header) std::filesystem::remove(here / "KRSXLIB.HED");
    const RunResult run = run_in(here.path(), KRSXMAK_PATH, answer_lines(c.answers));
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    EXPECT_EQ(has(here / "KRSX.MAK"), c.output_left.has_value()) << c.what;
    if (c.output_left && has(here / "KRSX.MAK")) {
      EXPECT_EQ(read_file(here / "KRSX.MAK"), *c.output_left) << c.what;
    }
    EXPECT_EQ(has(here / "KRSXLIB.HED"), c.header_left) << c.what;
    for (int library = 1; library <= 8; ++library) {
      EXPECT_EQ(read_file(here / library::file_name(library)), file(library::file_name(library)))
          << c.what;
    }
    EXPECT_FALSE(has(here / "KRSXLIB.M09")) << c.what;
    if (c.status != 0) {
      EXPECT_FALSE(run.err.empty()) << c.what;
    }
  }
}

TEST_F(CourseMakerPipe, NoLibraryAtAllEndsWithAMessageInsteadOfSearchingForEver) {
  TempDir here;
  write_file(here / "KRSXLIB.HED", file("KRSXLIB.HED"));
  const RunResult run = run_in(here.path(), KRSXMAK_PATH, answer_lines({"8", "Y", ""}));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("つながるﾋﾟｰｽがありません。"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("KRSXLIB.M08がありません。"), std::string::npos);
  EXPECT_EQ(file_names(here.path()), std::vector<std::string>{"KRSXLIB.HED"});
  EXPECT_NE(run.err.find("no library piece fits"), std::string::npos) << run.err;
}

TEST_F(CourseMakerPipe, ATerminationSignalInTheSearchRemovesTheUnfinishedSeries) {
  PipeDialogue dialogue(dir.path(), KRSXMAK_PATH);
  ASSERT_TRUE(dialogue.read_until("? ").found);
  dialogue.answer("16");
  ASSERT_TRUE(dialogue.read_until("? ").found);
  dialogue.answer("Y");
  ASSERT_TRUE(dialogue.read_until("SELECT ? ").found);
  dialogue.answer("Y");
  ASSERT_TRUE(dialogue.read_until("SELECT ? ").found);
  // Written beside its name until it is whole.
  auto being_written = [&] {
    for (const std::string& name : file_names(dir.path())) {
      if (name.starts_with("KRSX.MAK.part-")) return true;
    }
    return false;
  };
  ASSERT_FALSE(has(dir / "KRSX.MAK"));
  ASSERT_TRUE(being_written());
  dialogue.signal(SIGTERM);
  EXPECT_EQ(dialogue.finish(), 128 + SIGTERM);
  EXPECT_FALSE(has(dir / "KRSX.MAK"));
  EXPECT_FALSE(being_written());
  EXPECT_FALSE(dialogue.errors().empty());
}

}  // namespace
}  // namespace krsx::test
