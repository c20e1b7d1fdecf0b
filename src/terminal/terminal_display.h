// The screen on an ANSI terminal that understands UTF-8. The 80x25 text plane is drawn at the top
// left in the eight colours on black; where a text cell is blank the graphics plane shows
// through, each cell's 8x16 pixels approximated by a quadrant block character in two colours
// that keep the colours' proportions (block_cells.h), and the piece drawn last is shown
// magnified, exact, beside the screen or on Tab over it (magnified_view.h). The display keeps a
// copy of what the terminal shows and rewrites only the cells that change; of the planes it renders
// again only the rows whose text cells or pixels changed. It presents the screen when the program
// waits for input (with the cursor shown at the text cursor) and otherwise at most every ~30 ms,
// looking at the clock only at every 16th call between frames.
//
// A two-byte character always takes two cells, whatever width the terminal gives its Unicode
// form: the cell to its right is blanked first and the cursor is placed explicitly after it.
// Control bytes never reach the terminal; line wrapping is switched off while the screen is
// shown. The programs write rows 1 to 24 only: a terminal of 24 rows shows those, and with
// captions on (show_captions) a terminal of 25 rows or more gives row 25 to the dim English
// caption of what the program waits for and its keys, and the rows below (up to six in all) to
// the captions of the messages, the piece on show and the legend (captions/captions.h); the
// captions are taken away when the run ends. A terminal smaller than 80x24 shows a notice
// instead of the screen, and keys typed
// meanwhile are dropped with a beep (Ctrl-C still interrupts); a change of size (SIGWINCH)
// redraws everything. The alternate screen is not used: at close the last screen
// stays, and the cursor goes to the line below the last row in use, for the shell's prompt.
// The terminal's modes and state are given back at close, or by Terminal's last resort.
//
// With pixels (TerminalGraphics, settled by the front end) the blank cells stay blank and the
// graphics plane is sent after the text, changed tiles only: kitty images lie over the cells
// without text (the pixels of a cell that holds text are left out);
// sixel images carry the composed screen of their tiles and cover the text cells there (which
// are still written, so the text is right should the terminal drop the images), and a tile
// whose graphics went black gets its text cells written again. The bottom
// row, which sixel images leave alone, keeps the block characters.
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "captions/captions.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "terminal/cells/screen_cells.h"
#include "terminal/fd_writer.h"
#include "terminal/graphics_probe.h"
#include "terminal/magnified_view.h"
#include "terminal/pixels/kitty_graphics.h"
#include "terminal/resize_watch.h"
#include "render/screen_renderer.h"
#include "terminal/pixels/sixel_graphics.h"

namespace krsx {

class TerminalDisplay : public Display {
 public:
  // The resize watch is the one the raw keyboard on the same terminal wakes; without one the
  // display watches on its own.
  explicit TerminalDisplay(int fd, TerminalGraphics graphics = {},
                           std::shared_ptr<ResizeWatch> resize = nullptr);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // English captions below the screen where the terminal has the rows (off until asked for).
  void show_captions(bool on) { captions_ = on; }

  void refresh(const TextPlane& text, const GraphicsPlane& graphics, bool waiting) override;
  // It draws the text plane, never the print stream.
  bool repeated_line_changes_nothing() const override { return true; }
  void beep() override;
  void close(const TextPlane& text, const GraphicsPlane& graphics) override;

 private:
  [[gnu::noinline]] void draw_frame(const TextPlane& text, const GraphicsPlane& graphics,
                                    bool waiting);
  void render(const TextPlane& text, const GraphicsPlane& graphics);
  void render_changed_rows(const TextPlane& text, const GraphicsPlane& graphics);
  void leave_text_cells_out(const TextPlane& text);
  void present(bool waiting);
  // Sixel: takes back the cells of released tiles, and leaves out the text cells that images
  // will cover. Returns the images' bytes, to be sent after the text.
  std::string prepare_sixel();
  void send_pixels(std::string bytes);
  void start();
  // False (after showing the notice) when the terminal is too small for the screen. The size
  // it reads serves the rest of the frame (frame_size_): one system call a frame, not four.
  bool check_size();
  void forget_shown();
  void draw_changes();
  void draw_row(int row);
  void write_cell(int row, int column, const ShownCell& cell);
  // At every cell a frame writes: inline, their work is mostly to find nothing to do.
  inline void move_to(int row, int column);
  inline void set_colours(int foreground, int background);
  void update_leave_sequence();
  std::string leave_sequence() const;
  void flush();
  void on_wake();
  void draw_view();
  // Rows of the text plane the terminal shows, and the rows below them for captions.
  int screen_rows(int terminal_rows) const;
  int caption_rows(int terminal_rows) const;
  void draw_captions();
  // The display's say on a key (Terminal::set_key_hook): Tab shows the magnified view over the
  // screen, the next key takes it away, and keys typed while the too-small notice shows are
  // dropped with a beep; Ctrl-C and the end of input always go on.
  bool keeps(const Key& key);

  FdWriter out_;
  TerminalGraphics graphics_;
  std::shared_ptr<ResizeWatch> resize_;
  std::string buffer_;
  ShownScreen wanted_{};
  // What each row of wanted_ was rendered from: its text cells and its band of pixels, and the
  // revision of the pixels behind each cell.
  struct RenderedRow {
    std::array<Cell, kTextColumns> cells{};
    std::uint64_t band_revision = 0;
    std::array<std::uint32_t, kTextColumns> block_revisions{};
  };
  std::array<RenderedRow, kTextRows> rendered_rows_{};
  ShownScreen shown_{};
  // The rows of wanted_ or shown_ that may differ: set where either changes, and cleared where
  // draw_changes finds them the same, so that a frame compares only the rows that changed.
  std::array<bool, kTextRows> rows_to_compare_{};
  std::pair<int, int> frame_size_{};  // rows and columns, read by check_size; 0: unknown
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  std::uint64_t text_revision_ = 0;
  std::uint64_t graphics_revision_ = 0;
  bool rendered_ = false;
  bool started_ = false;
  bool closed_ = false;
  bool notice_shown_ = false;
  bool cursor_visible_ = true;
  // Where the terminal's cursor is, and its colours; 0 and -1 when unknown.
  int at_row_ = 0;
  int at_column_ = 0;
  int foreground_ = -1;
  int background_ = -1;
  std::chrono::steady_clock::time_point last_present_{};
  unsigned calls_since_frame_ = 0;  // refreshes that could wait, since the last frame

  // Pixels, for kitty and sixel only.
  std::unique_ptr<ScreenRenderer> renderer_;  // made at the first sixel frame: it loads the font
  Image screen_image_;
  Image graphics_image_;
  bool pixels_stale_ = false;  // the images above have not been sent yet
  int graphics_last_row_ = 0;  // the lowest text row with graphics in it; 0: none
  KittyPlane kitty_;
  SixelPlane sixel_;

  // Blocks only: the piece drawn last, magnified beside the screen or, on Tab, over it.
  const GraphicsPlane* plane_ = nullptr;  // the program's, from the last refresh
  MagnifiedView view_;
  bool over_screen_ = false;

  // Captions: the text plane of the last refresh, whether the program waits on it, and the
  // caption rows as the terminal shows them.
  bool captions_ = false;
  const TextPlane* text_ = nullptr;
  bool waiting_ = false;
  bool closing_ = false;
  std::vector<std::string> shown_captions_;
  captions::ScreenCaptioner captioner_;  // rows looked through at the last frame
};

}  // namespace krsx
