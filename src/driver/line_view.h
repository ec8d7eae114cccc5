#ifndef CONVRT_DRIVER_LINE_VIEW_H_
#define CONVRT_DRIVER_LINE_VIEW_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "driver/line_editor.h"
#include "driver/locale_characters.h"

namespace convrt::driver {

/// The answer being edited as a terminal shows it, after its prompt: each
/// draw rewrites the prompt and the answer from the prompt's first row, in
/// the columns each character takes (two for most East Asian characters),
/// and leaves the cursor on the editor's cursor. A character that does not
/// fit in what is left of a row starts the next one, as terminals wrap it;
/// rows are broken by the view itself, so that the cursor's row is always
/// known.
class LineView {
 public:
  /// The prompt is what the terminal's current row shows, written from its
  /// first column; the cursor is at its end.
  LineView(std::string_view prompt, size_t width);

  /// The terminal's width changed. The rows drawn stay where they were, cut
  /// to the new width (as xterm and the Linux console keep them), so the
  /// next draw starts from the same row.
  void resize(size_t width);
  [[nodiscard]] size_t width() const { return width_; }
  /// The cursor is at the start of a row of its own now (after a stop, say):
  /// the next draw shows the prompt and the answer from there.
  void restart() { cursor_row_ = 0; }

  /// The bytes that show `editor`'s answer and cursor.
  [[nodiscard]] std::string draw(const LineEditor& editor);

 private:
  /// A row and a column, counted from the prompt's first row.
  struct Spot {
    size_t row;
    size_t column;
  };

  /// How the prompt's characters look, then the answer's.
  [[nodiscard]] std::vector<Shown> cells(const std::vector<std::string>& answer) const;
  /// Where each character starts, and last where a next one would.
  [[nodiscard]] std::vector<Spot> place(const std::vector<Shown>& cells) const;

  std::vector<std::string> prompt_;  ///< Its characters.
  size_t width_;
  size_t cursor_row_ = 0;  ///< Where the terminal's cursor is.
};

}  // namespace convrt::driver

#endif  // CONVRT_DRIVER_LINE_VIEW_H_
