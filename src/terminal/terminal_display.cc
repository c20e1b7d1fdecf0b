#include "terminal/terminal_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "captions/captions.h"
#include "terminal/terminal.h"
#include "base/index.h"

namespace krsx {
namespace {

using Part = ShownCell::Part;

constexpr auto kPresentInterval = std::chrono::milliseconds(30);
// Between frames the clock is read at every 16th call only. The calls come microseconds apart
// (a group of plots, a print), so a frame comes at most a few of them late, where reading the
// clock at each of the 40,000 calls of a course series cost a millisecond of the run.
constexpr unsigned kCallsPerClockRead = 16;
// The least terminal the screen needs: the programs write on rows 1 to 24 only.
constexpr int kLeastRows = kScrollRows;
// Caption rows below the screen: the prompt's, then messages, the piece on show, the legend.
constexpr int kMostCaptionRows = 6;
constexpr const char* kCaptionColours = "\x1b[0;2;37;40m";
constexpr const char* kTabHint = " | Tab magnify";

void append_number(std::string& out, int number) {
  char digits[12];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  (void)error;  // an int always fits
  out.append(digits, end);
}

// A frame writes many of these: they go straight into the output, with no string of their own.
void append_move(std::string& out, int row, int column) {
  out += "\x1b[";
  append_number(out, row);
  out += ';';
  append_number(out, column);
  out += 'H';
}

std::string move_sequence(int row, int column) {
  std::string sequence;
  append_move(sequence, row, column);
  return sequence;
}

// Rows and columns of the terminal; 0 when it cannot tell (then the screen is taken to fit).
std::pair<int, int> terminal_size(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return {0, 0};
  return {size.ws_row, size.ws_col};
}

}  // namespace

TerminalDisplay::TerminalDisplay(int fd, TerminalGraphics graphics,
                                 std::shared_ptr<ResizeWatch> resize)
    : out_(fd), graphics_(graphics), resize_(std::move(resize)) {
  if (!resize_) resize_ = std::make_shared<ResizeWatch>();
  if (::isatty(fd)) resize_->start();
  resize_->set_wake_hook([this] { on_wake(); });
  resize_->set_key_hook([this](const Key& key) { return keeps(key); });
}

TerminalDisplay::~TerminalDisplay() {
  resize_->set_wake_hook(nullptr);
  resize_->set_key_hook(nullptr);
  if (!closed_ && started_) {
    flush();
    Terminal::instance().restore();
  }
}

// Nearly every call returns at once: the frame is drawn out of line, so that these calls are a
// few instructions each.
void TerminalDisplay::refresh(const TextPlane& text, const GraphicsPlane& graphics, bool waiting) {
  if (closed_) return;
  if (!waiting && started_) {
    if (++calls_since_frame_ % kCallsPerClockRead != 0) return;
    if (std::chrono::steady_clock::now() - last_present_ < kPresentInterval) return;
  }
  draw_frame(text, graphics, waiting);
}

void TerminalDisplay::draw_frame(const TextPlane& text, const GraphicsPlane& graphics,
                                 bool waiting) {
  calls_since_frame_ = 0;
  plane_ = &graphics;
  text_ = &text;
  waiting_ = waiting;
  if (waiting && graphics_.kind == GraphicsChoice::blocks)
    view_.note_stroke(graphics.stroke(), captions::shown_piece(text).title());
  if (!rendered_ || text.revision() != text_revision_ ||
      graphics.revision() != graphics_revision_) {
    render(text, graphics);
    text_revision_ = text.revision();
    graphics_revision_ = graphics.revision();
    rendered_ = true;
  }
  cursor_row_ = text.cursor_row();
  cursor_column_ = std::min(text.cursor_column(), kTextColumns);
  present(waiting);
  // Counted from the end of the drawing, so that a slow frame (pixels to encode) still leaves
  // the program its time to work.
  last_present_ = std::chrono::steady_clock::now();
}

void TerminalDisplay::beep() {
  if (closed_) return;
  buffer_ += '\a';
  flush();
}

void TerminalDisplay::close(const TextPlane& text, const GraphicsPlane& graphics) {
  if (closed_) return;
  // The last screen stays, not the magnified view over it.
  if (over_screen_) {
    over_screen_ = false;
    forget_shown();
  }
  // The captions told of waits that are over: the last screen stays without them.
  closing_ = true;
  refresh(text, graphics, true);
  buffer_ += leave_sequence();
  flush();
  closed_ = true;
  Terminal::instance().clear_leave_sequence();
  Terminal::instance().restore();
}

void TerminalDisplay::render(const TextPlane& text, const GraphicsPlane& graphics) {
  render_changed_rows(text, graphics);
  if (graphics_.kind == GraphicsChoice::blocks) return;
  if (graphics_.kind == GraphicsChoice::sixel) {
    if (!renderer_) renderer_ = std::make_unique<ScreenRenderer>();
    renderer_->render_into(screen_image_, text, graphics);
  }
  graphics_image_ = graphics_image(graphics);
  if (graphics_.kind == GraphicsChoice::kitty) leave_text_cells_out(text);
  graphics_last_row_ = 0;
  for (int y = kPixelHeight - 1; y >= 0 && graphics_last_row_ == 0; --y)
    for (int x = 0; x < kPixelWidth; ++x)
      if (graphics.at(x, y) != 0) {
        graphics_last_row_ = y / kCellHeight + 1;
        break;
      }
  pixels_stale_ = true;
}

// Kitty images lie over the cells they cover: a cell that holds text shows the text alone, so
// its pixels are left out of the images.
void TerminalDisplay::leave_text_cells_out(const TextPlane& text) {
  for (int row = 1; row <= kTextRows; ++row)
    for (int column = 1; column <= kTextColumns; ++column) {
      const Cell& cell = text.at(row, column);
      if (cell.kind == CellKind::single && cell.byte == ' ') continue;
      for (int y = (row - 1) * kCellHeight; y < row * kCellHeight; ++y)
        for (int x = (column - 1) * kCellWidth; x < column * kCellWidth; ++x)
          graphics_image_.set(x, y, Rgb{});
    }
}

// A row's cells come from its own text cells and the 16 pixel rows behind it, so a row is drawn
// again only when one of those changed; when only pixels changed, only the blank cells whose
// pixels changed (a cell's block is a function of its pixels and its place). Rows that pixel
// pictures cover show no block pixels.
void TerminalDisplay::render_changed_rows(const TextPlane& text, const GraphicsPlane& graphics) {
  for (int row = 1; row <= kTextRows; ++row) {
    bool blocks = graphics_.kind == GraphicsChoice::blocks ||
                  (graphics_.kind == GraphicsChoice::sixel && row > kSixelRows);
    RenderedRow& source = at_place(rendered_rows_, row);
    const std::uint64_t band = blocks ? graphics.band_revision(row - 1) : 0;
    const bool same_text = rendered_ && source.cells == text.row_cells(row);
    if (same_text && source.band_revision == band) continue;
    ShownLine& line = at_place(wanted_, row);
    at_place(rows_to_compare_, row) = true;
    if (same_text) {
      for (int column = 1; column <= kTextColumns; ++column) {
        if (at_place(source.block_revisions, column) !=
                graphics.block_revision(row - 1, column - 1) &&
            shows_pixels(at_place(source.cells, column)))
          at_place(line, column) = render_pixels(graphics, row, column);
      }
    } else {
      // Of a row whose text changed, the blank cells that were blank before and whose pixels
      // did not change keep their blocks.
      KeptColumns kept{};
      if (rendered_ && blocks) {
        const auto& cells = text.row_cells(row);
        for (int column = 1; column <= kTextColumns; ++column)
          at_place(kept, column) = shows_pixels(at_place(cells, column)) &&
                                   at_place(source.cells, column) == at_place(cells, column) &&
                                   at_place(source.block_revisions, column) ==
                                       graphics.block_revision(row - 1, column - 1);
      }
      render_row(text, blocks ? &graphics : nullptr, row, line, &kept);
      source.cells = text.row_cells(row);
    }
    if (blocks) {
      for (int column = 1; column <= kTextColumns; ++column)
        at_place(source.block_revisions, column) = graphics.block_revision(row - 1, column - 1);
    }
    source.band_revision = band;
  }
}

void TerminalDisplay::present(bool waiting) {
  if (resize_->take()) forget_shown();
  if (!started_) start();
  if (over_screen_) {
    // The magnified view stands over the screen until the next key: only its notice of a new
    // size may take it away.
    if (!check_size()) over_screen_ = false;
  } else if (check_size()) {
    std::string pixels;
    bool sixel = graphics_.kind == GraphicsChoice::sixel;
    bool kitty = graphics_.kind == GraphicsChoice::kitty;
    if (pixels_stale_ && sixel) pixels = prepare_sixel();
    draw_changes();
    draw_view();
    draw_captions();
    if (pixels_stale_ && kitty) pixels = kitty_.update(graphics_image_);
    pixels_stale_ = false;
    send_pixels(std::move(pixels));
    if (waiting) {
      move_to(cursor_row_, cursor_column_);
      if (!cursor_visible_) buffer_ += "\x1b[?25h";
      cursor_visible_ = true;
    } else if (cursor_visible_) {
      buffer_ += "\x1b[?25l";
      cursor_visible_ = false;
    }
  }
  update_leave_sequence();
  flush();
}

std::string TerminalDisplay::prepare_sixel() {
  SixelPlane::Update update = sixel_.update(screen_image_, graphics_image_, graphics_.cell);
  for (const CellRect& cells : update.released)
    for (int row = cells.row; row < cells.row + cells.rows; ++row) {
      for (int column = cells.column; column < cells.column + cells.columns; ++column)
        at_place(at_place(shown_, row), column) = ShownCell{};
      at_place(rows_to_compare_, row) = true;
    }
  return std::move(update.bytes);
}

// The pixel protocols move the cursor; where to is left unknown.
void TerminalDisplay::send_pixels(std::string bytes) {
  if (bytes.empty()) return;
  buffer_ += bytes;
  at_row_ = at_column_ = 0;
}

// The shell's earlier output is scrolled up (into the scrollback where the terminal keeps one)
// rather than wiped, then the screen starts blank with the cursor hidden.
void TerminalDisplay::start() {
  started_ = true;
  auto [rows, columns] = terminal_size(out_.fd());
  (void)columns;
  buffer_ += "\x1b[0m";
  if (rows > 0)
    buffer_ += move_sequence(rows, 1) + std::string(static_cast<std::size_t>(rows), '\n');
  forget_shown();
}

void TerminalDisplay::forget_shown() {
  for (auto& line : shown_) line.fill(ShownCell{});
  rows_to_compare_.fill(true);
  view_.forget();
  shown_captions_.clear();
  // Clearing the screen removes sixel images, and kitty's where they are deleted explicitly.
  buffer_ += kitty_.clear();
  sixel_.reset();
  if (graphics_.kind != GraphicsChoice::blocks) pixels_stale_ = rendered_;
  buffer_ += "\x1b[0m\x1b[?7l\x1b[?25l\x1b[H\x1b[2J";
  cursor_visible_ = false;
  at_row_ = at_column_ = 0;
  foreground_ = background_ = -1;
  notice_shown_ = false;
}

bool TerminalDisplay::check_size() {
  frame_size_ = terminal_size(out_.fd());
  auto [rows, columns] = frame_size_;
  bool fits = rows == 0 || (rows >= kLeastRows && columns >= kTextColumns);
  if (fits) {
    if (notice_shown_) forget_shown();
    return true;
  }
  if (!notice_shown_) {
    forget_shown();
    buffer_ += "The terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
               ";\r\nthis program needs 80x24.\r\nPlease enlarge it.";
    notice_shown_ = true;
    at_row_ = at_column_ = 0;
  }
  return false;
}

int TerminalDisplay::screen_rows(int terminal_rows) const {
  if (terminal_rows == 0) return kTextRows;
  if (caption_rows(terminal_rows) > 0) return kScrollRows;
  return std::min(terminal_rows, kTextRows);
}

int TerminalDisplay::caption_rows(int terminal_rows) const {
  if (!captions_) return 0;
  return std::clamp(terminal_rows - kScrollRows, 0, kMostCaptionRows);
}

void TerminalDisplay::draw_changes() {
  const int rows = screen_rows(frame_size_.first);
  for (int row = 1; row <= rows; ++row) {
    if (!at_place(rows_to_compare_, row)) continue;
    if (at_place(shown_, row) != at_place(wanted_, row)) draw_row(row);
    at_place(rows_to_compare_, row) = at_place(shown_, row) != at_place(wanted_, row);
  }
}

inline void TerminalDisplay::move_to(int row, int column) {
  if (row == at_row_ && column == at_column_) return;
  append_move(buffer_, row, column);
  at_row_ = row;
  at_column_ = column;
}

inline void TerminalDisplay::set_colours(int foreground, int background) {
  const bool new_foreground = foreground != foreground_;
  const bool new_background = background != background_;
  if (!new_foreground && !new_background) return;
  // The ANSI colour numbers are single digits: 30 to 37 and 40 to 47.
  buffer_ += "\x1b[";
  if (new_foreground) {
    buffer_ += '3';
    buffer_ += static_cast<char>('0' + kAnsiColour[foreground & 7]);
  }
  if (new_background) {
    if (new_foreground) buffer_ += ';';
    buffer_ += '4';
    buffer_ += static_cast<char>('0' + kAnsiColour[background & 7]);
  }
  buffer_ += 'm';
  foreground_ = foreground;
  background_ = background;
}

// A cell that changes takes along every cell that shares a character with it, before or after:
// a terminal blanks the other half of a wide character that is partly overwritten.
void TerminalDisplay::draw_row(int row) {
  const auto& wanted = at_place(wanted_, row);
  auto& shown = at_place(shown_, row);
  // c counts the columns from 0; c - 1 at column 0 wraps past the end and marks nothing.
  constexpr std::size_t kColumns = kTextColumns;
  std::array<bool, kColumns> dirty{};
  for (std::size_t c = 0; c < kColumns; ++c) dirty[c] = wanted[c] != shown[c];
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t c = 0; c < kColumns; ++c) {
      if (!dirty[c]) continue;
      auto mark = [&](std::size_t other) {
        if (other < kColumns && !dirty[other]) dirty[other] = changed = true;
      };
      if (wanted[c].part == Part::lead || shown[c].part == Part::lead) mark(c + 1);
      if (wanted[c].part == Part::trail || shown[c].part == Part::trail) mark(c - 1);
    }
  }
  for (std::size_t c = 0; c < kColumns; ++c) {
    if (!dirty[c] || wanted[c].part == Part::trail) continue;
    write_cell(row, static_cast<int>(c) + 1, wanted[c]);
    shown[c] = wanted[c];
    if (wanted[c].part == Part::lead) shown[c + 1] = wanted[c + 1];
  }
}

void TerminalDisplay::write_cell(int row, int column, const ShownCell& cell) {
  set_colours(cell.foreground, cell.background);
  if (cell.part == Part::lead) {
    // Should the terminal draw the character one cell wide, its right half still shows blank.
    move_to(row, column + 1);
    buffer_ += ' ';
  }
  move_to(row, column);
  buffer_ += cell.glyph.view();
  if (cell.part == Part::lead || column >= kTextColumns) {
    at_row_ = at_column_ = 0;  // placed explicitly before the next write
  } else {
    at_column_ = column + 1;
  }
}

// Default colours, line wrapping and the cursor back, the cursor at the start of the line below
// the last row in use (or below the notice).
std::string TerminalDisplay::leave_sequence() const {
  int last_row = 0;
  if (notice_shown_) {
    last_row = 3;
  } else {
    // The lowest row that shows anything but blanks.
    for (int row = kTextRows; row >= 1 && last_row == 0; --row) {
      for (const auto& cell : at_place(shown_, row)) {
        bool blank = cell.glyph.empty() ? cell.part != Part::trail
                                        : cell.glyph == " " && cell.background == 0;
        if (!blank) {
          last_row = row;
          break;
        }
      }
    }
    if (graphics_.kind != GraphicsChoice::blocks) last_row = std::max(last_row, graphics_last_row_);
    last_row = std::max(last_row, view_.last_row());
    for (std::size_t i = 0; i < shown_captions_.size(); ++i)
      if (!shown_captions_[i].empty())
        last_row = std::max(last_row, kTextRows + static_cast<int>(i));
  }
  std::string out = "\x1b[0m\x1b[?7h\x1b[?25h";
  if (last_row == 0) return out + move_sequence(1, 1);
  return out + move_sequence(last_row, 1) + "\r\n";
}

void TerminalDisplay::update_leave_sequence() {
  Terminal::instance().set_leave_sequence(out_.fd(), leave_sequence());
}

void TerminalDisplay::flush() {
  out_.write_all(buffer_);
  buffer_.clear();
}

// The magnified view beside or below the screen, where the terminal has room for it.
void TerminalDisplay::draw_view() {
  if (graphics_.kind != GraphicsChoice::blocks || plane_ == nullptr) return;
  auto [rows, columns] = frame_size_;
  const int below = kTextRows + 1 + std::max(1, caption_rows(rows));
  std::string bytes = view_.update(*plane_, view_.place_for(rows, columns, below));
  if (bytes.empty()) return;
  buffer_ += bytes;
  at_row_ = at_column_ = 0;
  foreground_ = background_ = -1;
}

// Each caption row is written whole, padded to the screen's width, so that nothing of a longer
// caption stays and nothing right of the screen (the magnified view) is touched.
void TerminalDisplay::draw_captions() {
  auto [rows, columns] = frame_size_;
  const int room = caption_rows(rows);
  std::vector<std::string> wanted;
  if (room > 0 && text_ != nullptr && !closing_) {
    captions::ScreenCaptions shown = captioner_.captions(*text_, waiting_);
    const bool tab_shows_view = graphics_.kind == GraphicsChoice::blocks && view_.has_piece() &&
                                view_.place_for(rows, columns, kTextRows + 1 + room).row == 0;
    if (tab_shows_view && shown.at_prompt) shown.waiting += kTabHint;
    wanted = shown.lines();
    wanted.resize(static_cast<std::size_t>(room));
  }
  const std::size_t width = static_cast<std::size_t>(std::min(columns, kTextColumns));
  for (std::size_t i = 0; i < std::max(wanted.size(), shown_captions_.size()); ++i) {
    std::string line = i < wanted.size() ? wanted[i] : std::string();
    if (i < shown_captions_.size() ? shown_captions_[i] == line : line.empty()) continue;
    std::string cells = line.substr(0, width);
    cells.resize(width, ' ');
    move_to(kTextRows + static_cast<int>(i), 1);
    buffer_ += kCaptionColours + cells + "\x1b[0m";
    at_row_ = at_column_ = 0;
    foreground_ = background_ = -1;
  }
  while (!wanted.empty() && wanted.back().empty()) wanted.pop_back();
  shown_captions_ = std::move(wanted);
}

bool TerminalDisplay::keeps(const Key& key) {
  if (closed_ || !started_) return false;
  const bool ends = key.kind == Key::Kind::interrupt || key.kind == Key::Kind::end_of_input;
  if (notice_shown_) {
    // Nothing is answered blind: the prompt waits until the screen can be seen again.
    if (ends) return false;
    beep();
    return true;
  }
  if (over_screen_) {
    if (ends) return false;
    over_screen_ = false;
    forget_shown();
    present(true);
    return true;
  }
  if (key.kind != Key::Kind::character || key.bytes != "\t") return false;
  if (graphics_.kind != GraphicsChoice::blocks || plane_ == nullptr || !view_.has_piece())
    return true;
  auto [rows, columns] = terminal_size(out_.fd());
  if (view_.place_for(rows, columns, kTextRows + 1 + std::max(1, caption_rows(rows))).row > 0)
    return true;  // it stands beside or below the screen
  // Over the screen the view may take row 25 too, where it has one: the captions go with the
  // screen until the next key brings both back.
  buffer_ += view_.over_screen(*plane_, rows == 0 ? kTextRows : std::min(rows, kTextRows));
  over_screen_ = true;
  at_row_ = at_column_ = 0;
  foreground_ = background_ = -1;
  buffer_ += "\x1b[?25l";
  cursor_visible_ = false;
  flush();
  return true;
}

// A wait on the keyboard was interrupted: after a change of size everything is drawn anew.
void TerminalDisplay::on_wake() {
  if (closed_ || !started_ || !resize_->take()) return;
  forget_shown();
  present(true);
}

}  // namespace krsx
