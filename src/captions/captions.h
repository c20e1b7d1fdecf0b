// English captions of the Japanese texts both programs show: one table of rules (captions.cc),
// each a text as it stands on the screen or in a transcript line, with the places where the
// dialogue puts a number, a file name or an answer, and the English line that says what it means
// and which keys answer it. The dialogues never see the table: the front ends look up what is on
// the screen now (the text plane) or in a transcript line, so the screens, transcripts and files
// of the programs are the same with captions and without.
//
// Captions are plain ASCII lines of at most kCaptionWidth columns, so that a terminal row, the
// window's strip and the page's panel all show them whole.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace krsx::captions {

inline constexpr int kCaptionWidth = 80;
// What a caption line starts with in a transcript, so that scripts can drop those lines.
inline constexpr std::string_view kTranscriptMark = "[en] ";

enum class Kind {
  prompt,    // a question the program waits on with a line of input; the caption names the keys
  key_wait,  // a text the program waits under for any key
  message,   // what happened or what happens now
  label,     // the course and the piece on show
  menu,      // a line of the course maker's menu: its prompt's caption names its keys
  legend,    // the colours of the preview
  part,      // the first line of a text of two lines: the next line's caption is the whole text's
};

// One text found in a line: where it stands (byte offsets in the UTF-8 line) and its caption
// (empty for kinds menu and part; a legend row's names its colours).
struct Found {
  Kind kind = Kind::message;
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string english;
};

// Every text of the table found in one line of UTF-8 (a screen row or a transcript line), left to
// right, none overlapping.
std::vector<Found> find_texts(std::string_view utf8_line);

// The non-ASCII characters of a line that no text of the table covers; empty when every
// Japanese text on it has its caption.
std::string uncaptioned(std::string_view utf8_line);

// The caption lines that follow a transcript line (without the mark): the captions of its texts,
// that of a legend row included.
std::vector<std::string> line_captions(std::string_view utf8_line);

// The captions that apply to the screen now.
struct ScreenCaptions {
  // What the program waits for and its keys (the prompt at the cursor, else a "press a key"
  // text on the screen); empty while the program works.
  std::string waiting;
  // The program waits on a prompt for a line (not for any key).
  bool at_prompt = false;
  // The other texts, top to bottom, then the course and piece on show in one line.
  std::vector<std::string> messages;
  // The preview's colours, while the legend is on the screen.
  std::string legend;

  // waiting (even when empty, so that it keeps its row), the messages, the legend.
  std::vector<std::string> lines() const;
};
ScreenCaptions screen_captions(const TextPlane& text, bool waiting);

// The same for a display that asks at every frame: the texts found in a row are kept with the
// row's bytes, so that a row unchanged since the last frame is not looked through again.
class ScreenCaptioner {
 public:
  ScreenCaptions captions(const TextPlane& text, bool waiting);

 private:
  struct Row {
    std::array<Cell, kTextColumns> cells{};
    std::vector<Found> found;
    bool known = false;
  };
  std::array<Row, kTextRows> rows_{};
};

// The course maker's candidate on show, from its label ("M_LIB M05-3") and its "REVERSE" mark;
// an empty name when no label stands on the screen.
struct ShownPiece {
  std::string name;  // "M05-3"
  bool mirrored = false;
  // "Piece M05-3, mirrored", or "" without a name.
  std::string title() const;
};
ShownPiece shown_piece(const TextPlane& text);

// A text row of the plane as UTF-8, its trailing blanks dropped.
std::string row_text(const TextPlane& text, int row);

}  // namespace krsx::captions
