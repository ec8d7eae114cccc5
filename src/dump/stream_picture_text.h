#ifndef CONVRT_DUMP_STREAM_PICTURE_TEXT_H_
#define CONVRT_DUMP_STREAM_PICTURE_TEXT_H_

#include <cstddef>
#include <string>
#include <vector>

namespace convrt::dump {

/// The room a picture's texts take, measured without a font: every character
/// as wide as the widest of the common ones in a sans-serif face, so that a
/// text fits wherever its measure does.
struct TextStyle {
  double size = 12;  ///< The font size, in pixels.
  bool bold = false;

  /// The width of `text` (valid UTF-8, XML escapes not yet made).
  [[nodiscard]] double width(const std::string& text) const;
  /// Of one character.
  [[nodiscard]] double advance() const { return size * (bold ? 0.72 : 0.64); }
  /// How far the text reaches above and below its baseline.
  [[nodiscard]] double ascent() const { return size * 0.8; }
  [[nodiscard]] double descent() const { return size * 0.25; }
};

/// The characters of valid UTF-8 text.
size_t characters(const std::string& text);

/// `text` cut to fit `width`: whole when it fits, else cut after the last
/// word that leaves room for an ellipsis, or within the first word when not
/// even that one fits. Words end at spaces, and after "_" and "-".
std::string cut_to_fit(const std::string& text, double width, const TextStyle& style);

/// A rectangle on the canvas.
struct Box {
  double left;
  double top;
  double right;
  double bottom;
  [[nodiscard]] bool overlaps(const Box& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

/// The box of a text whose baseline starts (anchor "start"), is centred
/// ("middle") or ends ("end") at (x, y).
Box text_box(const std::string& text, double x, double y, const TextStyle& style, const char* anchor);

/// A legend laid out in lines: entries of a swatch and words, each entry
/// kept on one line where it fits, words wrapped where it does not.
class LegendFlow {
 public:
  /// Lines run from `left` to `right`; the first baseline is `top`'s plus the
  /// text's ascent.
  LegendFlow(double left, double right, double top, const TextStyle& style);

  /// One piece placed: a swatch `swatch_width` wide (none if 0), then the
  /// words of `text` on its baseline; `text` holds the words as placed on
  /// this line.
  struct Piece {
    size_t entry;
    double x;         ///< Where the swatch begins, or the text if none.
    double baseline;  ///< Of the line.
    double swatch_width;
    double text_x;
    std::string text;
  };

  /// Adds entry `entry`: a swatch (if `swatch_width` > 0) and `text`.
  void add(size_t entry, double swatch_width, const std::string& text);

  [[nodiscard]] const std::vector<Piece>& pieces() const { return pieces_; }
  /// The lowest point of the last line's text.
  [[nodiscard]] double bottom() const { return baseline_ + style_.descent(); }
  [[nodiscard]] double line_height() const { return style_.size * 1.45; }

 private:
  /// Starts the next line.
  void wrap();

  double left_;
  double right_;
  TextStyle style_;
  double x_;
  double baseline_;
  std::vector<Piece> pieces_;
};

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_STREAM_PICTURE_TEXT_H_
