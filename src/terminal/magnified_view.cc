#include "terminal/magnified_view.h"

#include <algorithm>

#include "terminal/cells/magnified_cells.h"

namespace krsx {
namespace {

constexpr int kGap = 2;  // blank columns between the screen (or two view columns) and the view
constexpr const char* kCaptionColours = "\x1b[0;37;40m";
constexpr const char* kCaption = "1 cell = 1x2 tiles";
// As wide as the longest title, "Piece M80-9, mirrored".
constexpr int kCaptionWidth = 21;
// Beside the piece, a line to a row, so that a piece of 50 rows fits the screen's height.
constexpr const char* kCaptionOverScreen[] = {"The piece magnified,", "1 cell = 1x2 tiles.",
                                              "Any key goes back."};

std::string move_to(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

void MagnifiedView::note_stroke(const PixelBox& stroke, std::string title) {
  if (stroke.empty()) return;
  box_ = magnified_box(stroke);
  title_ = std::move(title);
}

// The title and the caption above the piece, a row each.
MagnifiedView::Place MagnifiedView::place_for(int rows, int columns, int below) const {
  if (box_.empty()) return {};
  const int width = std::max(box_.width(), kCaptionWidth);
  const int height = 2 + (box_.height() + 1) / 2;
  if (columns >= kTextColumns + kGap + width && rows >= height) return {1, kTextColumns + kGap + 1};
  if (rows >= below - 1 + height && columns >= width) return {below, 1};
  return {};
}

std::vector<std::string> MagnifiedView::lines(const GraphicsPlane& graphics) const {
  std::vector<std::string> out;
  for (const auto& cells : magnified_rows(graphics, box_))
    out.push_back(magnified_row_bytes(cells));
  return out;
}

std::string MagnifiedView::update(const GraphicsPlane& graphics, Place place) {
  std::vector<std::string> wanted;
  if (place.row > 0) {
    // Padded to the caption's width, so that a shorter title leaves nothing of a longer one.
    std::string title = title_;
    title.resize(static_cast<std::size_t>(kCaptionWidth), ' ');
    wanted.push_back(kCaptionColours + title + "\x1b[0m");
    wanted.push_back(std::string(kCaptionColours) + kCaption + "\x1b[0m");
    for (auto& line : lines(graphics)) wanted.push_back(std::move(line));
  }
  std::string out;
  const bool moved = place.row != shown_place_.row || place.column != shown_place_.column;
  // A view that moves or gets shorter leaves its old rows blank first.
  if (moved || wanted.size() < shown_lines_.size()) {
    for (std::size_t i = moved ? 0 : wanted.size(); i < shown_lines_.size(); ++i)
      out += move_to(shown_place_.row + static_cast<int>(i), shown_place_.column) + "\x1b[0m\x1b[K";
    shown_lines_.resize(moved ? 0 : std::min(shown_lines_.size(), wanted.size()));
  }
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (i < shown_lines_.size() && shown_lines_[i] == wanted[i]) continue;
    out += move_to(place.row + static_cast<int>(i), place.column) + wanted[i];
  }
  shown_place_ = place;
  shown_lines_ = std::move(wanted);
  return out;
}

// The rows are shared evenly between as few columns as hold them, the caption beside them.
std::string MagnifiedView::over_screen(const GraphicsPlane& graphics, int rows_shown) const {
  // Cleared in black: a terminal's own background may be another colour.
  std::string out = "\x1b[0;40m\x1b[H\x1b[2J";
  std::vector<std::string> rows = lines(graphics);
  const int count = static_cast<int>(rows.size());
  const int parts = std::max(1, (count + rows_shown - 1) / rows_shown);
  const int per_part = std::max(1, (count + parts - 1) / parts);
  for (int i = 0; i < count; ++i) {
    int row = 1 + i % per_part;
    int column = 1 + (i / per_part) * (box_.width() + kGap);
    out += move_to(row, column) + rows[static_cast<std::size_t>(i)];
  }
  int row = 1;
  const int column = 1 + parts * (box_.width() + kGap);
  if (!title_.empty()) out += move_to(row++, column) + kCaptionColours + title_ + "\x1b[0m";
  for (const char* line : kCaptionOverScreen)
    out += move_to(row++, column) + kCaptionColours + line + "\x1b[0m";
  return out;
}

void MagnifiedView::forget() {
  shown_place_ = {};
  shown_lines_.clear();
}

int MagnifiedView::last_row() const {
  if (shown_lines_.empty()) return 0;
  return shown_place_.row + static_cast<int>(shown_lines_.size()) - 1;
}

}  // namespace krsx
