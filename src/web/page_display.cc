/*
 * Turns the text and graphics planes into RGBA pixels for the page, redrawing only rows that
 * changed, and paces both the drawing and the browser's turns. A refresh notes the planes and,
 * when the clock allows, draws: differing rows are rendered, converted and remembered, then handed
 * to the page as one band. The screenshot, text and captions read the noted planes on request,
 * whether or not they were drawn. Closing replaces those planes with copies held here.
 */
#include "web/page_display.h"

#include "captions/captions.h"

#include "console/sjis.h"

namespace krsx::web {
namespace {

// While the program works the canvas is drawn at most this often, and the browser gets its
// turn at most this long after the last one.
constexpr std::uint64_t kFrameMs = 30;
// While the program works the clock is read at every 16th refresh only: the course maker
// refreshes after every few dozen pixels, and reading the page's clock costs a call out.
constexpr unsigned kRefreshesPerClockRead = 16;

}  // namespace

PageDisplay::PageDisplay(PageHooks hooks, const BitmapFont& font)
    : hooks_(std::move(hooks)), renderer_(font), frame_(kPageWidth, kPageHeight) {}

void PageDisplay::refresh(const TextPlane& text, const GraphicsPlane& graphics, bool waiting) {
  // Only pointers are kept, so the planes must outlive every later request until the next refresh
  // or close. They are noted before the early return so that requests see the current planes.
  text_ = &text;
  graphics_ = &graphics;
  waiting_ = waiting;
  if (!waiting && ++refreshes_ % kRefreshesPerClockRead != 0) return;
  const std::uint64_t now = hooks_.now_ms();
  if (waiting || now - last_draw_ms_ >= kFrameMs) {
    draw(text, graphics, waiting);
    last_draw_ms_ = now;
  }
  // A wait gives the browser its turn itself (the keyboard suspends the dialogue there).
  if (waiting) last_turn_ms_ = now;
  if (!waiting && now - last_turn_ms_ >= kFrameMs) {
    hooks_.give_turn();
    // The clock is read again because the turn itself takes time; the next 30 ms count from its
    // end.
    last_turn_ms_ = hooks_.now_ms();
  }
}

void PageDisplay::close(const TextPlane& text, const GraphicsPlane& graphics) {
  last_text_ = text;
  last_graphics_ = graphics;
  text_ = &*last_text_;
  graphics_ = &*last_graphics_;
  waiting_ = false;
  // With nothing remembered, every row is drawn again, now without the cursor.
  shown_.forget();
  rows_ = {};
  draw(*text_, *graphics_, false);
}

void PageDisplay::draw(const TextPlane& text, const GraphicsPlane& graphics, bool cursor) {
  if (!shown_.differs(text, graphics, cursor)) return;
  // Remembered revisions mean something only for the same planes: another plane could have an
  // equal revision over other pixels.
  if (&text != drawn_text_ || &graphics != drawn_graphics_) rows_ = {};
  drawn_text_ = &text;
  drawn_graphics_ = &graphics;
  int first = 0;
  int last = 0;
  for (int row = 1; row <= kTextRows; ++row) {
    if (!row_differs(text, graphics, row, cursor)) continue;
    renderer_.render_row_into(frame_, text, graphics, row, RenderOptions{.cursor = cursor});
    to_rgba(frame_, rgba_, (row - 1) * kCellHeight, kCellHeight);
    row_drawn(text, graphics, row, cursor);
    if (first == 0) first = row;
    last = row;
  }
  // If rows 3 and 7 changed, the band starts at 2 cell heights and is 5 high; rows 4 to 6 go along
  // with their earlier pixels, still in rgba_. With no row changed, first stays 0 and nothing is
  // sent.
  if (first != 0)
    hooks_.draw(rgba_.data(), (first - 1) * kCellHeight, (last - first + 1) * kCellHeight);
  shown_.drawn(text, graphics, cursor);
}

namespace {

int cursor_column_in(const TextPlane& text, int row, bool cursor) {
  const bool shown = cursor && text.cursor_row() == row && text.cursor_column() <= kTextColumns;
  return shown ? text.cursor_column() : 0;
}

}  // namespace

bool PageDisplay::row_differs(const TextPlane& text, const GraphicsPlane& graphics, int row,
                              bool cursor) const {
  const ShownRow& shown = rows_[static_cast<std::size_t>(row - 1)];
  const int cursor_column = cursor_column_in(text, row, cursor);
  // A cursor moving from row 3 to row 4 makes both differ, one losing its column and one gaining
  // it. Its colour counts only in the row that shows it.
  return !shown.drawn || shown.band_revision != graphics.band_revision(row - 1) ||
         shown.cursor_column != cursor_column ||
         (cursor_column != 0 && shown.cursor_colour != text.colour()) ||
         shown.cells != text.row_cells(row);
}

void PageDisplay::row_drawn(const TextPlane& text, const GraphicsPlane& graphics, int row,
                            bool cursor) {
  ShownRow& shown = rows_[static_cast<std::size_t>(row - 1)];
  shown.drawn = true;
  shown.cells = text.row_cells(row);
  shown.band_revision = graphics.band_revision(row - 1);
  shown.cursor_column = cursor_column_in(text, row, cursor);
  shown.cursor_colour = text.colour();
}

const std::vector<std::uint8_t>& PageDisplay::screenshot() {
  Image image(kPageWidth, kPageHeight);
  if (text_ && graphics_) renderer_.render_into(image, *text_, *graphics_);
  to_rgba(image, shot_);
  return shot_;
}

std::string PageDisplay::screen_text() {
  std::string text;
  for (int row = 1; text_ && row <= kTextRows; ++row) {
    TextRow& converted = text_rows_[static_cast<std::size_t>(row - 1)];
    if (!converted.converted || converted.cells != text_->row_cells(row)) {
      converted.line = sjis_to_utf8(text_->row_bytes(row));
      // In a blank row nothing is found, and npos + 1 wraps to 0, so the whole line goes.
      converted.line.erase(converted.line.find_last_not_of(' ') + 1);
      converted.cells = text_->row_cells(row);
      converted.converted = true;
    }
    text += converted.line + "\n";
  }
  return text;
}

std::string PageDisplay::captions_text() const {
  if (!text_) return {};
  std::string text;
  for (const std::string& line : captions::screen_captions(*text_, waiting_).lines())
    if (!line.empty()) text += line + "\n";
  return text;
}

void PageDisplay::to_rgba(const Image& image, std::vector<std::uint8_t>& rgba, int top,
                          int height) {
  // Always sized for the full page, so converting one band keeps the other rows' pixels.
  rgba.resize(static_cast<std::size_t>(kPageWidth) * kPageHeight * 4);
  const std::size_t first = static_cast<std::size_t>(top) * kPageWidth;
  const std::size_t count = static_cast<std::size_t>(height) * kPageWidth;
  const std::uint8_t* from = image.bytes().data() + first * 3;
  std::uint8_t* to = rgba.data() + first * 4;
  for (const std::uint8_t* end = from + count * 3; from != end; from += 3, to += 4) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = 0xFF;
  }
}

}  // namespace krsx::web
