// A transcript of the run for a pipe or a log: the UTF-8 of everything printed and echoed, one
// transcript line per screen line. A cursor move or a clear starts a new line when the current one
// holds text. Nothing of the screen layout is kept. Control bytes appear in caret form ("^C").
// Blanks at the end of a line are left out. A line written at a moved cursor is left out when it
// holds nothing but blanks, or repeats the line before it: that is how the dialogue wipes rows and
// keeps labels in place, and a log has no rows to wipe (a reversed piece would else show its
// label once for every one of its rows).
// A counter written over in place shows once, as it stood last: a line written at the place where
// the line before it was written (nothing else between), and differing from it only in the
// number at its end, takes that line's place. So the random choice's SERCH n, updated a thousand
// times at one place, is one line between two piece labels, and every prompt, answer, piece label
// and message stays (a message that names another file is another line).
// Output is buffered and written when the program waits for input and at close. A transcript
// that cannot be written ends the run as a failing file write does ("standard output: cannot
// write: CAUSE", status 1), and a closed pipe ends it as SIGPIPE would (status 141, no
// message); either way the unfinished output file is removed.
//
// The transcript tells the console of its visible changes: the moments after which the transcript
// that a run ending there would leave is no longer what it was. Printing onto a line that will be
// left out as a wipe or a repeat changes nothing of it, so the files' writes may wait across the
// many labels the course maker prints.
//
// With captions on (show_captions), each line that holds a Japanese text of the programs is
// followed by its English caption on a line of its own, marked with captions::kTranscriptMark
// ("[en] ") so that scripts can drop those lines; a prompt's caption follows the line with its
// answer. Without captions the transcript is the same byte for byte.
//
// When the answers are typed on the same terminal in its line mode (typing_here), the terminal
// has echoed each answer and its Enter already: the transcript then leaves out the echo and the
// line end that follows a wait, so each answer appears once.
#pragma once

#include <string>
#include <string_view>

#include "console/display.h"
#include "terminal/fd_writer.h"

namespace krsx {

class PlainDisplay : public Display {
 public:
  explicit PlainDisplay(int fd, bool typing_here = false) : out_(fd), typing_here_(typing_here) {}
  ~PlainDisplay() override { flush(); }

  void printed(std::string_view sjis) override;
  void line_ended() override;
  void printed_line(std::string_view sjis) override;
  void echoed(std::string_view sjis) override;
  void cursor_moved() override;
  void cursor_placed(int row, int column) override;
  void refresh(const TextPlane& text, const GraphicsPlane& graphics, bool waiting) override;
  void close(const TextPlane& text, const GraphicsPlane& graphics) override;
  bool tells_visible_changes() const override { return true; }
  void show_captions(bool on) { captions_ = on; }
  bool draws_only_before_waits() const override { return true; }
  // A line left out as a wipe or a repeat is left out again, the same way, when it comes again.
  bool repeated_line_changes_nothing() const override { return last_line_left_out_; }

 private:
  // Whether the open line, as it would read with more appended, is left out when it ends.
  bool left_out_with(std::string_view more) const;
  void flush();
  // Throws the end of the run once the transcript could not be written.
  void end_if_unwritable();

  FdWriter out_;
  bool ended_ = false;
  void flush_current();
  // Typing here: after a wait the user's Enter has ended the open line on the terminal.
  void take_typed_line_end();
  void convert_pending();
  void start_line();
  // A finished line written at a place waits in held_ until something else is written.
  void hold(std::string_view text);
  void release();
  // The caption lines of a line just written.
  void append_captions(std::string_view line);

  std::string buffer_;
  // The line being printed: its Shift-JIS bytes, of which the first `converted_` are in current_
  // as UTF-8. The rest is converted when the line is written, so that the many lines that are
  // left out (wipes and repeated labels) are never converted. current_written_ bytes of current_
  // are already in buffer_ (a prompt is written out while the program waits on it).
  std::string raw_;
  std::size_t converted_ = 0;
  std::string current_;
  std::size_t current_written_ = 0;
  std::string last_line_;
  // The Shift-JIS of the line last written; last_raw_whole_ when it was converted in one piece,
  // so that the same bytes again make the same UTF-8.
  std::string last_raw_;
  bool last_raw_whole_ = false;
  bool line_open_ = false;
  bool line_positioned_ = false;
  bool typing_here_ = false;
  bool waited_ = false;  // typing here: the program has waited for a line since the last output
  // Where the current line was placed (row 0: after a clear, or not placed).
  int place_row_ = 0;
  int place_column_ = 0;
  std::string held_;
  int held_row_ = 0;
  int held_column_ = 0;
  bool holding_ = false;
  bool captions_ = false;
  bool last_line_left_out_ = false;  // the last printed_line was passed over as a wipe or repeat
};

}  // namespace krsx
