#include "driver/line_view.h"

#include <algorithm>

namespace convrt::driver {

namespace {

std::string cursor_up(size_t rows) { return rows > 0 ? "\x1b[" + std::to_string(rows) + "A" : ""; }

std::string cursor_right(size_t columns) {
  return columns > 0 ? "\x1b[" + std::to_string(columns) + "C" : "";
}

}  // namespace

LineView::LineView(std::string_view prompt, size_t width) : width_(std::max<size_t>(width, 1)) {
  while (!prompt.empty()) {
    const size_t length = next_character(prompt, true);
    prompt_.emplace_back(prompt.substr(0, length));
    prompt.remove_prefix(length);
  }
  // A row filled to its last column keeps the cursor there until the next
  // character: the end spot's row, not the row after it.
  cursor_row_ = place(cells({})).back().row;
}

void LineView::resize(size_t width) { width_ = std::max<size_t>(width, 1); }

std::vector<Shown> LineView::cells(const std::vector<std::string>& answer) const {
  std::vector<Shown> all;
  all.reserve(prompt_.size() + answer.size());
  for (const auto* characters : {&prompt_, &answer}) {
    for (const std::string& character : *characters) {
      all.push_back(shown(character));
    }
  }
  return all;
}

std::vector<LineView::Spot> LineView::place(const std::vector<Shown>& cells) const {
  std::vector<Spot> spots;
  spots.reserve(cells.size() + 1);
  Spot at{0, 0};
  for (const Shown& cell : cells) {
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
  const std::vector<Shown> all = cells(editor.characters());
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
  Spot cursor = spots[all.size() - editor.length() + editor.cursor()];
  if (cursor.column >= width_) {
    cursor = {cursor.row + 1, 0};
  }
  out += cursor_up(row - cursor.row) + '\r' + cursor_right(cursor.column);
  cursor_row_ = cursor.row;
  return out;
}

}  // namespace convrt::driver
