// How the emulated machine is shown to a person. A display only renders what the planes and the
// print stream tell it; it never decides anything about the dialogue.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "console/screen.h"

namespace krsx {

class Display {
 public:
  virtual ~Display() = default;

  // The stream of what the program prints, as it happens (before it lands on the text plane).
  // Transcript displays write it out; screen displays ignore it.
  virtual void printed(std::string_view sjis) { (void)sjis; }
  virtual void line_ended() {}
  // A print of a whole line (not empty) and its end, as printed() and line_ended() would tell
  // it; a transcript that leaves the line out passes over it without looking at it again.
  virtual void printed_line(std::string_view sjis) {
    printed(sjis);
    line_ended();
  }
  // The cursor was moved or the screen was cleared: a transcript starts a new line.
  virtual void cursor_moved() {}
  // The cursor was moved to row and column; a transcript may tell writes over the same place.
  virtual void cursor_placed(int row, int column) {
    (void)row;
    (void)column;
    cursor_moved();
  }
  // Text typed at a prompt, echoed by the console; a transcript shows it like printed text.
  virtual void echoed(std::string_view sjis) { printed(sjis); }

  // The planes may have changed. With waiting set the program is about to wait for input and the
  // screen must be shown now; otherwise a display may defer the drawing (at most ~30 ms). Plots
  // come in groups of a few dozen pixels per call, every other change with a call of its own.
  virtual void refresh(const TextPlane& text, const GraphicsPlane& graphics, bool waiting) = 0;
  virtual void beep() {}
  // Whether a whole line just printed at a placed cursor (cursor_placed, then printed_line),
  // told again at the same place with nothing told in between (but refreshes that do not wait),
  // would change nothing here and
  // call nothing back; the console then passes over such a repeat (the course maker writes the
  // same label before every row of a piece). A display that ignores what is printed, and reads
  // the text plane only, says so always; the default is no.
  virtual bool repeated_line_changes_nothing() const { return false; }

  // The run ends: the last screen stays readable and the terminal is given back.
  virtual void close(const TextPlane& text, const GraphicsPlane& graphics) {
    refresh(text, graphics, true);
  }

  // A display that shows only part of what it is told (a transcript leaves out the rows that the
  // dialogue wipes and writes again) says so here, and calls the hook it is given before anything
  // changes that a person would find if the run ended at that moment. The console then sends the
  // files' writes on at those moments only, so that a write that fails still ends the run with
  // what a person finds unchanged. Every other display shows each change, and the console sends
  // the writes that may fail on before it tells the display.
  virtual bool tells_visible_changes() const { return false; }
  // A display whose refresh does nothing unless the program is about to wait says so, and is
  // then refreshed only before waits.
  virtual bool draws_only_before_waits() const { return false; }
  void on_visible_change(std::function<void()> hook) { visible_change_ = std::move(hook); }

 protected:
  void before_visible_change() {
    if (visible_change_) visible_change_();
  }

 private:
  std::function<void()> visible_change_;
};

}  // namespace krsx
