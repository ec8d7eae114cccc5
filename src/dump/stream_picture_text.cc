/*
 * Measures text as a character count times a fixed advance, and uses that measure to shorten
 * texts, box them and flow legend entries into lines. The counts hold for valid UTF-8.
 * `LegendFlow` keeps a pen position, `x_` and `baseline_`, which one `add` leaves for the next, so
 * entries are placed in call order.
 */
#include "dump/stream_picture_text.h"

#include <cstdint>
#include <cstring>

namespace convrt::dump {

namespace {

constexpr const char* kEllipsis = "\u2026";
/// Between a swatch and its text.
constexpr double kSwatchGap = 4;

// UTF-8 continuation bytes have the form 10xxxxxx.
bool continues_character(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

/// The words of `text`, split at spaces.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t space = text.find(' ', start);
    const size_t end = space == std::string::npos ? text.size() : space;
    if (end > start) {
      words.push_back(text.substr(start, end - start));
    }
    // After the last word `end` is the size, so `start` passes it and the loop ends.
    start = end + 1;
  }
  return words;
}

}  // namespace

size_t characters(const std::string& text) {
  size_t n = 0;
  for (const char c : text) {
    n += continues_character(c) ? 0 : 1;
  }
  return n;
}

double TextStyle::width(const std::string& text) const {
  return static_cast<double>(characters(text)) * advance();
}

std::string cut_to_fit(const std::string& text, double width, const TextStyle& style) {
  if (style.width(text) <= width) {
    return text;
  }
  const auto fits = [&](size_t end) { return style.width(text.substr(0, end) + kEllipsis) <= width; };
  // After the last word that fits, its trailing spaces dropped.
  for (size_t end = text.size(); end > 0; --end) {
    const char c = text[end - 1];
    // U+00B7 takes two bytes in UTF-8, hence the look back from `end - 2`.
    const bool after_separator = end >= 2 && text.compare(end - 2, 2, "\u00b7") == 0;
    const bool after_word =
        c == '_' || c == '-' || (end < text.size() && text[end] == ' ' && c != ' ' && !after_separator);
    if (after_word && fits(end)) {
      return text.substr(0, end) + kEllipsis;
    }
  }
  // Within the first word: as many whole characters as fit.
  size_t end = 0;
  for (size_t next = 1; next <= text.size(); ++next) {
    // A cut before a continuation byte would split a character.
    if (next < text.size() && continues_character(text[next])) {
      continue;
    }
    if (!fits(next)) {
      break;
    }
    end = next;
  }
  // When not even one character fits, `end` is 0 and the ellipsis stands alone, even if it is
  // wider than `width`.
  return text.substr(0, end) + kEllipsis;
}

Box text_box(const std::string& text, double x, double y, const TextStyle& style, const char* anchor) {
  const double width = style.width(text);
  const double left = std::strcmp(anchor, "end") == 0      ? x - width
                      : std::strcmp(anchor, "middle") == 0 ? x - width / 2
                                                           : x;
  return Box{left, y - style.ascent(), left + width, y + style.descent()};
}

LegendFlow::LegendFlow(double left, double right, double top, const TextStyle& style)
    : left_(left), right_(right), style_(style), x_(left), baseline_(top + style.ascent()) {}

void LegendFlow::wrap() {
  x_ = left_;
  baseline_ += line_height();
}

void LegendFlow::add(size_t entry, double swatch_width, const std::string& text) {
  const double swatch = swatch_width > 0 ? swatch_width + kSwatchGap : 0;
  const double whole = swatch + style_.width(text);
  // Between entries, a little less than a character's height.
  const double gap = 0.8 * style_.size;
  // An entry at the start of a line stays there, since a fresh line would give it no more room.
  if (x_ > left_ && x_ + gap + whole > right_) {
    wrap();
  }
  const double x = x_ > left_ ? x_ + gap : x_;
  if (x + whole <= right_) {
    pieces_.push_back(Piece{entry, x, baseline_, swatch_width, x + swatch, text});
    x_ = x + whole;
    return;
  }
  // Longer than a line: the words that fit on each line in turn.
  Piece piece{entry, x, baseline_, swatch_width, x + swatch, {}};
  for (const std::string& word : words_of(text)) {
    const std::string joined = piece.text.empty() ? word : piece.text + " " + word;
    if (piece.text_x + style_.width(joined) <= right_) {
      piece.text = joined;
      continue;
    }
    // An empty piece without a swatch is dropped, which avoids a blank line; a swatch whose first
    // word does not fit stays alone on its line.
    if (!piece.text.empty() || piece.swatch_width > 0) {
      pieces_.push_back(piece);
      wrap();
    }
    // Continuation lines carry no swatch; a word longer than the line is cut here, not split.
    piece = Piece{entry, x_, baseline_, 0, x_, cut_to_fit(word, right_ - x_, style_)};
  }
  pieces_.push_back(piece);
  // The next entry may continue on this last line.
  x_ = piece.text_x + style_.width(piece.text);
}

}  // namespace convrt::dump
