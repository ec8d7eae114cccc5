#ifndef CONVRT_TESTS_SUPPORT_SCREEN_H_
#define CONVRT_TESTS_SUPPORT_SCREEN_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace convrt::testing {

/// A terminal's screen as xterm keeps it, fed the bytes a program writes:
/// what each row shows and where the cursor is. It knows the cursor moves,
/// erasures and wrapping a line editor uses; anything else is noted as
/// unknown. Its reading of UTF-8 and of widths (East Asian wide ranges,
/// combining marks) is its own, written apart from the product's.
class Screen {
 public:
  Screen(size_t rows, size_t columns);

  void feed(std::string_view bytes);
  /// The terminal gets `columns` wide, as xterm does it: each row is cut or
  /// padded, nothing is reflowed, the cursor stays in its row.
  void resize(size_t columns);

  /// Each row's text, without the blanks at its end and without the empty
  /// rows at the end of the screen.
  [[nodiscard]] std::vector<std::string> rows() const;
  [[nodiscard]] size_t cursor_row() const { return row_; }
  [[nodiscard]] size_t cursor_column() const { return column_; }
  [[nodiscard]] size_t beeps() const { return beeps_; }
  /// The control bytes and sequences it did not know, in hexadecimal.
  [[nodiscard]] const std::vector<std::string>& unknown() const { return unknown_; }

 private:
  struct Cell {
    std::string text;         ///< Empty: a blank.
    bool right_half = false;  ///< The second column of a wide character.
  };
  enum class State { kText, kEscape, kCsi };

  void put(const std::string& character, size_t width);
  void control(char byte);
  void csi(char final_byte);
  void line_feed();
  /// Blanks the cell and the other half of a wide character it is part of.
  void blank(size_t row, size_t column);
  void note_unknown(std::string_view bytes);

  size_t columns_;
  std::vector<std::vector<Cell>> cells_;
  size_t row_ = 0;
  size_t column_ = 0;
  bool pending_wrap_ = false;  ///< The last column was written; the next character wraps.
  size_t beeps_ = 0;
  std::vector<std::string> unknown_;
  State state_ = State::kText;
  std::string sequence_;
  std::string utf8_;
  size_t utf8_left_ = 0;
};

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_SCREEN_H_
