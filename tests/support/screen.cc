/*
 * Interprets a stream of terminal output and keeps the resulting grid of cells and cursor. feed
 * sorts each byte by the state left by the one before: part of an escape sequence, part of a UTF-8
 * character, a control or plain text. Characters end in put, which wraps and writes cells, and
 * complete sequences in csi, which moves the cursor or erases. The state outlives a call, so a
 * sequence or character may be split between two feeds.
 */
#include "support/screen.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace convrt::testing {

namespace {

// Both ends belong to the range.
struct Range {
  uint32_t first;
  uint32_t last;
};

constexpr Range kZeroWidth[] = {{0x0300, 0x036F}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE20, 0xFE2F}};
constexpr Range kWide[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},  {0x3041, 0xA4CF}, {0xAC00, 0xD7A3},
                           {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},  {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
                           {0x1F300, 0x1F64F}, {0x20000, 0x3FFFD}};

bool within(uint32_t code, const auto& ranges) {
  return std::any_of(std::begin(ranges), std::end(ranges),
                     [code](const Range& r) { return code >= r.first && code <= r.last; });
}

size_t width_of(uint32_t code) {
  if (within(code, kZeroWidth)) return 0;
  if (within(code, kWide)) return 2;
  return 1;
}

uint32_t code_of(const std::string& utf8) {
  const auto lead = static_cast<uint8_t>(utf8[0]);
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes. E6 BC
  // A2 gives 6, then 0x1BC, then 0x6F22.
  uint32_t code = utf8.size() == 1 ? lead : lead & (0x3F >> (utf8.size() - 1));
  for (size_t i = 1; i < utf8.size(); ++i) {
    code = (code << 6) | (static_cast<uint8_t>(utf8[i]) & 0x3F);
  }
  return code;
}

std::string hex_of(std::string_view bytes) {
  std::string text;
  for (const char ch : bytes) {
    // Two digits, a space and the terminator. The cast to uint8_t stops a negative char from
    // printing as eight digits.
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned>(static_cast<uint8_t>(ch)));
    text += digits;
  }
  return text;
}

}  // namespace

// Needs at least one row and one column, as the cursor is clamped to the size minus one.
Screen::Screen(size_t rows, size_t columns) : columns_(columns), cells_(rows, std::vector<Cell>(columns)) {}

void Screen::feed(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto byte = static_cast<uint8_t>(ch);
    if (state_ == State::kEscape) {
      if (ch == '[') {
        state_ = State::kCsi;
        sequence_ = "\x1b[";
      } else {
        note_unknown(std::string("\x1b") + ch);
        state_ = State::kText;
      }
      continue;
    }
    if (state_ == State::kCsi) {
      sequence_ += ch;
      // The opening '[' is in this range too, but the escape state has already consumed it.
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kText;
        csi(ch);
      }
      continue;
    }
    if (utf8_left_ > 0) {
      if ((byte & 0xC0) == 0x80) {
        utf8_ += ch;
        if (--utf8_left_ == 0) {
          const uint32_t code = code_of(utf8_);
          if (code >= 0x80 && code < 0xA0) {
            note_unknown(utf8_);  // a C1 control
          } else {
            put(utf8_, width_of(code));
          }
        }
        continue;
      }
      // There is no continue here: the byte that cut the sequence is handled afresh below, so E6
      // followed by 'a' shows a replacement character and then 'a'.
      utf8_left_ = 0;
      put("\xEF\xBF\xBD", 1);  // a cut sequence shows one replacement character
    }
    if (byte < 0x20 || byte == 0x7F) {
      control(ch);
    } else if (byte < 0x80) {
      put(std::string(1, ch), 1);
    } else if (byte >= 0xC2 && byte <= 0xF4) {
      utf8_.assign(1, ch);
      // Counts the continuation bytes still to come. C0, C1 and F5 upwards cannot start valid
      // UTF-8 and take the branch below.
      utf8_left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    } else {
      put("\xEF\xBF\xBD", 1);
    }
  }
}

void Screen::put(const std::string& character, size_t width) {
  if (width == 0) {
    // A combining mark joins the character before the cursor.
    size_t column = pending_wrap_ ? column_ : column_ > 0 ? column_ - 1 : 0;
    // The text of a wide character is in its left cell, so the mark goes there.
    if (cells_[row_][column].right_half && column > 0) --column;
    cells_[row_][column].text += character;
    return;
  }
  // A wide character never straddles two rows: in 3 columns, one that arrives at column 2 moves
  // down whole.
  if (pending_wrap_ || column_ + width > columns_) {
    column_ = 0;
    line_feed();
  }
  pending_wrap_ = false;
  // Clears the cells first, so that no half of an overwritten wide character is left behind.
  for (size_t i = 0; i < width && column_ + i < columns_; ++i) {
    blank(row_, column_ + i);
  }
  cells_[row_][column_].text = character;
  if (width == 2 && column_ + 1 < columns_) {
    cells_[row_][column_ + 1].right_half = true;
  }
  column_ += width;
  // The cursor rests on the last column and the wrap waits: "abc" in 3 columns ends at column 2
  // with the flag set.
  if (column_ >= columns_) {
    column_ = columns_ - 1;
    pending_wrap_ = true;
  }
}

void Screen::control(char byte) {
  switch (byte) {
    case '\r':
      column_ = 0;
      pending_wrap_ = false;
      return;
    case '\n':
      // Moves down in the same column; going back to column 0 takes a '\r'.
      line_feed();
      pending_wrap_ = false;
      return;
    case '\a':
      ++beeps_;
      return;
    case '\b':
      column_ -= column_ > 0 ? 1 : 0;
      pending_wrap_ = false;
      return;
    case '\x1b':
      state_ = State::kEscape;
      return;
    default:
      note_unknown(std::string(1, byte));
  }
}

void Screen::csi(char final_byte) {
  // Drops the two opening bytes and the final one, which leaves "9" of ESC [ 9 A.
  const std::string parameters = sequence_.substr(2, sequence_.size() - 3);
  if (parameters.find_first_not_of("0123456789;") != std::string::npos) {
    note_unknown(sequence_);
    return;
  }
  size_t first = 0;
  size_t second = 0;
  const size_t semicolon = parameters.find(';');
  if (!parameters.empty() && semicolon != 0) first = std::stoul(parameters.substr(0, semicolon));
  if (semicolon != std::string::npos && semicolon + 1 < parameters.size()) {
    second = std::stoul(parameters.substr(semicolon + 1));
  }
  const size_t count = std::max<size_t>(first, 1);
  const size_t last_row = cells_.size() - 1;
  switch (final_byte) {
    case 'A':
      // Limits the step first, since the unsigned row would wrap round below zero.
      row_ -= std::min(row_, count);
      break;
    case 'B':
      row_ = std::min(last_row, row_ + count);
      break;
    case 'C':
      column_ = std::min(columns_ - 1, column_ + count);
      break;
    case 'D':
      column_ -= std::min(column_, count);
      break;
    case 'H':
      // Positions count from 1, and a missing or zero one means 1, so a bare ESC [ H goes to the
      // top left.
      row_ = std::min(last_row, std::max<size_t>(first, 1) - 1);
      column_ = std::min(columns_ - 1, std::max<size_t>(second, 1) - 1);
      break;
    case 'K':
    case 'J':
      if (first != 0) {
        note_unknown(sequence_);
        return;
      }
      // From the cursor's column, even when the last column waits to wrap.
      for (size_t c = column_; c < columns_; ++c) blank(row_, c);
      if (final_byte == 'J') {
        for (size_t r = row_ + 1; r < cells_.size(); ++r) cells_[r].assign(columns_, Cell{});
      }
      break;
    default:
      note_unknown(sequence_);
      return;
  }
  // Reached only by sequences that were carried out; the unknown ones return earlier and leave a
  // waiting wrap as it is.
  pending_wrap_ = false;
}

void Screen::line_feed() {
  if (row_ + 1 < cells_.size()) {
    ++row_;
    return;
  }
  // On the bottom row the screen scrolls: the top row is lost and row_ stays.
  cells_.erase(cells_.begin());
  cells_.emplace_back(columns_);
}

void Screen::blank(size_t row, size_t column) {
  std::vector<Cell>& line = cells_[row];
  if (line[column].right_half && column > 0) {
    line[column - 1] = Cell{};
  } else if (column + 1 < line.size() && line[column + 1].right_half) {
    line[column + 1] = Cell{};
  }
  line[column] = Cell{};
}

void Screen::note_unknown(std::string_view bytes) { unknown_.push_back(hex_of(bytes)); }

void Screen::resize(size_t columns) {
  for (std::vector<Cell>& line : cells_) {
    // Tests the first column to be cut off: if it is a right half, its left half would be the new
    // last column.
    if (columns < line.size() && line[columns].right_half) {
      line[columns - 1] = Cell{};  // a wide character cut in two is gone
    }
    line.resize(columns);
  }
  columns_ = columns;
  column_ = std::min(column_, columns - 1);
  pending_wrap_ = false;
}

std::vector<std::string> Screen::rows() const {
  std::vector<std::string> all;
  for (const std::vector<Cell>& line : cells_) {
    std::string text;
    for (const Cell& cell : line) {
      if (!cell.right_half) text += cell.text.empty() ? std::string(" ") : cell.text;
    }
    // In an all-blank row the search gives npos, and npos + 1 is 0, so the whole text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    all.push_back(text);
  }
  while (!all.empty() && all.back().empty()) all.pop_back();
  return all;
}

}  // namespace convrt::testing
