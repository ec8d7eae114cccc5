/*
 * Redraws a prompt and the answer being edited, over as many terminal rows as they need. Both
 * become cells of known width, the cells are laid out in rows, and the result is one string of
 * text and escape sequences. The cursor's row is carried from one draw to the next, so nothing
 * else may move it in between.
 */
#include "convrt/line_view.h"

#include <algorithm>
#include <utility>

#include "convrt/locale_characters.h"

namespace convrt::driver {

namespace {

// Zero rows must give no sequence, since terminals read a count of 0 as 1.
std::string cursor_up(size_t rows) { return rows > 0 ? "\x1b[" + std::to_string(rows) + "A" : ""; }

std::string cursor_right(size_t columns) {
  return columns > 0 ? "\x1b[" + std::to_string(columns) + "C" : "";
}

}  // namespace

LineView::LineView(std::string prompt, size_t width)
    : prompt_(std::move(prompt)), width_(std::max<size_t>(width, 1)) {
  // A row filled to its last column keeps the cursor there until the next
  // character: the end spot's row, not the row after it.
  cursor_row_ = place(cells(nullptr)).back().row;
}

void LineView::resize(size_t width) { width_ = std::max<size_t>(width, 1); }

std::vector<LineView::Cell> LineView::cells(const LineEditor* editor) const {
  std::vector<Cell> all;
  std::string_view rest = prompt_;
  while (!rest.empty()) {
    size_t length = character_length(rest);
    if (length == 0 || length == kNotACharacter) {
      // Bytes that form no whole character are taken singly, so the loop moves on at each pass.
      length = 1;
    }
    const Shown look = shown(rest.substr(0, length));
    all.push_back({look.text, look.width});
    rest.remove_prefix(length);
  }
  if (editor != nullptr) {
    for (const std::string& character : editor->characters()) {
      const Shown look = shown(character);
      all.push_back({look.text, look.width});
    }
  }
  return all;
}

std::vector<LineView::Spot> LineView::place(const std::vector<Cell>& cells) const {
  std::vector<Spot> spots;
  spots.reserve(cells.size() + 1);
  Spot at{0, 0};
  for (const Cell& cell : cells) {
    // A wide character is not split: at width 10, two columns from column 9 would reach 11, so it
    // starts the next row. In an empty row even a cell wider than the row stays.
    if (cell.width > 0 && at.column > 0 && at.column + cell.width > width_) {
      at = {at.row + 1, 0};
    }
    spots.push_back(at);
    at.column += cell.width;
  }
  spots.push_back(at);
  return spots;
}

std::string LineView::draw(const LineEditor& editor) {
  const std::vector<Cell> all = cells(&editor);
  const std::vector<Spot> spots = place(all);
  std::string out = cursor_up(cursor_row_) + '\r';
  size_t row = 0;
  size_t column = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (spots[i].row > row) {
      // Erasing in a filled row would erase its last character.
      out += column < width_ ? "\x1b[K\r\n" : "\r\n";
      ++row;
    }
    out += all[i].text;
    column = spots[i].column + all[i].width;
  }
  if (column >= width_) {
    out += "\r\n";  // leave the pending wrap, so the cursor's row is known
    ++row;
  }
  out += "\x1b[J";
  // The prompt's cells come first: with 8 of them, 5 characters and the cursor after 2, the spot
  // is 13 - 5 + 2 = 10.
  Spot cursor = spots[all.size() - editor.length() + editor.cursor()];
  if (cursor.column >= width_) {
    cursor = {cursor.row + 1, 0};
  }
  out += cursor_up(row - cursor.row) + '\r' + cursor_right(cursor.column);
  cursor_row_ = cursor.row;
  return out;
}

}  // namespace convrt::driver
