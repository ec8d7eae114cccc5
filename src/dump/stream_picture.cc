#include "dump/stream_picture.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "base/text_format.h"
#include "dump/pitch.h"
#include "dump/stream_picture_text.h"
#include "files/safe_text.h"
#include "format/event_codes.h"

namespace convrt::dump {

namespace {

constexpr int kChannels = format::kConvertedChannels;
constexpr std::array<const char*, kChannels + 1> kColours = {"",        "#e6194b", "#3cb44b",
                                                             "#4363d8", "#f58231", "#911eb4"};
/// The first lane's name is the FM channel's left out: "ch6 FM" for the converter's stream.
constexpr std::array<const char*, kLanes> kLaneNames = {" FM", "ch6 DAC", "PSG tones", "PSG noise"};
constexpr const char* kLaneColour = "#8c8c8c";

// The plot's edges, and the canvas's margin for texts.
constexpr double kLeft = 60;
constexpr double kRight = 16;
constexpr double kMargin = 8;
/// Below this width or height the texts are smaller.
constexpr double kSmallWidth = 700;
constexpr double kSmallHeight = 400;

/// Loudness as the stream gives it, 0 (silent) to 31 (loudest) in steps of
/// 3 dB: levels below kFaintest are drawn as faint as it.
constexpr int kFaintest = 16;
constexpr int kLoudest = 31;
/// The levels the legend shows.
constexpr std::array<int, 5> kLegendLevels = {0, 16, 21, 26, 31};

/// The note rows: a period of 1 to 1023 lies between notes 53 and 162, and
/// the axis spans at least an octave.
constexpr int kMostRows = 128;
constexpr int kLeastRows = 12;
constexpr int kDefaultLowNote = 60;  ///< C4 to B4 when nothing sounds.

/// Tick spacings in frames; beyond the last, it doubles.
constexpr std::array<uint64_t, 20> kTickSteps = {6,      12,     30,     60,     120,     300,    600,
                                                 900,    1800,   3600,   7200,   18000,   36000,  54000,
                                                 108000, 216000, 432000, 648000, 1296000, 2592000};
constexpr uint64_t kMostTicks = 21;

// The bound: every line goes through `line` with a buffer of its kind, and
// each kind has at most so many lines. The bars are the many; when they would
// be more than kMostBars, columns merge further.
constexpr size_t kLineSize = 256;
constexpr size_t kBarLineSize = 96;
constexpr size_t kTitleLineSize = 1280;
constexpr size_t kMostBars = 20'000;
constexpr size_t kMostLegendPieces = 64;                       ///< Far more than the words of the legend.
constexpr size_t kMostLines = 10                               // the frame, the plot, the time
                              + 6 * kMostLegendPieces          // legends
                              + 2 * (kMostTicks + 1)           // ticks and their labels
                              + 2 * kMostRows                  // note rows and their labels
                              + 2 * kLanes                     // lanes and their names
                              + 2 * (kChannels + kLanes) + 2;  // a group a row
static_assert(kMostLines * (kLineSize - 1) + (kTitleLineSize - 1) + kMostBars * (kBarLineSize - 1) <=
              kMaxPictureBytes);

/// Title texts are cut to so many characters each, and to so many in all;
/// escaped, each character takes at most six bytes.
constexpr size_t kMostTagCharacters = 60;
constexpr size_t kMostTitleCharacters = 150;
static_assert(kMostTitleCharacters * 6 + 200 < kTitleLineSize);

template <size_t kSize>
[[gnu::format(printf, 2, 3)]] void line(std::ostream& svg, const char* format, ...) {
  char text[kSize];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  svg.write(text, std::clamp<std::streamsize>(n, 0, sizeof text - 1));
}

/// "m:ss", "h:mm:ss" on an axis that reaches an hour, with tenths when the
/// ticks are closer than a second.
std::string tick_label(uint64_t frame, bool hours, bool tenths) {
  const uint64_t seconds = frame / 60;
  char text[64];
  if (hours) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  }
  std::string label = text;
  if (tenths) {
    label += '.';
    label += static_cast<char>('0' + frame % 60 / 6);
  }
  return label;
}

/// The note a period is drawn at, from a table: the bars are many.
int note_row(int period) {
  static const std::array<int16_t, 1024> kNotes = [] {
    std::array<int16_t, 1024> notes{};
    for (int p = 0; p < 1024; ++p) {
      notes[p] = static_cast<int16_t>(nearest_note(p));
    }
    return notes;
  }();
  return kNotes[static_cast<size_t>(period) & 1023];
}

/// How strong a level is drawn, 0 (the faintest) to 1 (the loudest).
double strength(int level) {
  return std::clamp(static_cast<double>(level - kFaintest) / (kLoudest - kFaintest), 0.0, 1.0);
}
/// A bar's opacity and its share of the thickest bar, by its level.
double opacity(int level) { return 0.2 + 0.8 * strength(level); }
double thickness(int level) { return 0.35 + 0.65 * strength(level); }

/// `text` cut to `most` characters (it is valid UTF-8), the last of them an
/// ellipsis where it was cut.
std::string cut(const std::string& text, size_t most) {
  size_t characters = 0;
  size_t last = text.size();  // where the most-th character begins
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80 && ++characters == most) {
      last = i;
    }
  }
  return characters <= most ? text : text.substr(0, last) + "\u2026";
}

std::string xml_escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

/// Text from a file, as a picture may hold it: safe to print (controls and
/// bytes that are not UTF-8 written as `\xNN`), and the two characters that
/// are UTF-8 but that XML forbids, U+FFFE and U+FFFF, written as `\uFFFE`
/// and `\uFFFF`: XML allows no character reference to them either.
std::string picture_text(const std::string& text) {
  const std::string safe = files::safe_text(text);
  std::string out;
  for (size_t i = 0; i < safe.size(); ++i) {
    if (safe.compare(i, 2, "\xEF\xBF") == 0 && i + 2 < safe.size() &&
        (safe[i + 2] == '\xBE' || safe[i + 2] == '\xBF')) {
      out += safe[i + 2] == '\xBE' ? "\\uFFFE" : "\\uFFFF";
      i += 2;
    } else {
      out += safe[i];
    }
  }
  return out;
}

/// The title's text: the name and the tags, each made safe and cut, not yet
/// escaped.
std::string title_text(const PictureTitle& title) {
  std::string text = cut(picture_text(title.name), kMostTagCharacters);
  for (const std::string& tag : title.tags) {
    if (!tag.empty()) {
      text += " \u00b7 " + cut(picture_text(tag), kMostTagCharacters);
    }
  }
  return cut(text, kMostTitleCharacters);
}

/// Where a bar ends that a struck bar follows on its note, from `left` to
/// the strike at `strike`: at least a pixel before it, and where there is
/// room, a whole pixel column clear; the bar keeps a pixel. Shorter bars
/// give up to half of themselves when frames are wider than a pixel.
double before_strike(double left, double strike, double frame_width) {
  const double width = strike - left;
  if (width >= 2) {
    const double to_clear_pixel = strike - (std::floor(strike) - 1);  // 1 to 2
    return strike - std::min(to_clear_pixel, width - 1);
  }
  return frame_width > 1 ? strike - std::clamp(width - 0.5, 0.0, 1.0) : strike;
}

/// The legend's entries, in order.
enum Entry : size_t { kChannel1, kSilent = kChannel1 + kChannels, kScale, kOutline, kLane, kUnison };

}  // namespace

void StreamPicture::Column::merge(const Column& other) {
  if (other.period == period && other.level == level) {
    frames += other.frames;
    struck = struck || other.struck;
  } else if (other.frames > frames || (other.frames == frames && other.level > level)) {
    *this = other;
  }
}

StreamPicture::StreamPicture(const PictureOptions& options)
    : options_(options),
      columns_per_row_(2 * static_cast<size_t>(std::max(options.width - kLeft - kRight, 1.0))),
      rows_(kChannels + (options.lanes ? kLanes : 0)),
      columns_(rows_ * columns_per_row_) {}

void StreamPicture::cover(uint64_t frame) {
  while ((frame >> shift_) >= columns_per_row_) {
    for (auto row = columns_.begin(); row != columns_.end();
         row += static_cast<std::ptrdiff_t>(columns_per_row_)) {
      for (size_t i = 0; i < columns_per_row_ / 2; ++i) {
        row[i] = row[2 * i];
        row[i].merge(row[2 * i + 1]);
      }
      std::fill(row + static_cast<std::ptrdiff_t>(columns_per_row_ / 2),
                row + static_cast<std::ptrdiff_t>(columns_per_row_), Column{});
    }
    ++shift_;
  }
}

bool StreamPicture::add(size_t row, uint64_t from, uint64_t to, int period, int level, bool struck) {
  end_ = std::max(end_, to);
  struck = struck && from >= options_.from;  // a strike before the window is not in it
  from = std::max(from, options_.from);
  to = std::min(to, options_.to.value_or(UINT64_MAX));
  if (to <= from) {
    return false;
  }
  from -= options_.from;
  to -= options_.from;
  cover(to - 1);
  const auto cells = columns_.begin() + static_cast<std::ptrdiff_t>(row * columns_per_row_);
  for (uint64_t column = from >> shift_; column <= (to - 1) >> shift_; ++column) {
    const uint64_t start = std::max(from, column << shift_);
    const uint64_t left_in_column = frames_per_column() - (start - (column << shift_));
    const uint64_t length = std::min(to - start, left_in_column);
    cells[static_cast<std::ptrdiff_t>(column)].merge(Column{length, period, level, struck && start == from});
  }
  return true;
}

void StreamPicture::add_note(const Note& note) {
  if (add(static_cast<size_t>(note.channel - 1), note.from, note.to, note.period, note.level, note.struck)) {
    lowest_ = lowest_ == 0 ? note.period : std::min(lowest_, note.period);
    highest_ = std::max(highest_, note.period);
  }
}

void StreamPicture::add_lane(Lane lane, uint64_t from, uint64_t to) {
  if (options_.lanes) {
    add(kChannels + static_cast<size_t>(lane), from, to, 0, 0, false);
  }
}

std::vector<StreamPicture::Bar> StreamPicture::bars(uint64_t span, double cell_count) const {
  std::vector<Bar> out;
  // Periods of one note are drawn alike: their cells join, leaving no seam,
  // unless the later one is struck.
  const auto joins = [](const Column& a, const Column& b) {
    return !b.struck && a.level == b.level &&
           (a.period == b.period || note_row(a.period) == note_row(b.period));
  };
  for (size_t row = 0; row < rows_; ++row) {
    // The columns within one pixel column become one cell, and neighbouring
    // cells with the same note one bar.
    std::optional<Bar> cell;
    uint64_t cell_pixel = 0;
    const auto end_cell = [&] {
      if (!out.empty() && out.back().row == row && out.back().to == cell->from &&
          joins(out.back().note, cell->note)) {
        out.back().to = cell->to;
      } else {
        out.push_back(*cell);
      }
    };
    const auto cells = columns_.begin() + static_cast<std::ptrdiff_t>(row * columns_per_row_);
    for (uint64_t column = 0; column < columns_per_row_ && (column << shift_) < span; ++column) {
      const Column& note = cells[static_cast<std::ptrdiff_t>(column)];
      if (note.frames == 0) {
        continue;
      }
      const uint64_t from = column << shift_;
      const uint64_t to = from + std::min(frames_per_column(), span - from);
      const auto pixel =
          static_cast<uint64_t>(static_cast<double>(from) / static_cast<double>(span) * cell_count);
      if (cell && pixel == cell_pixel) {
        cell->note.merge(note);
        cell->to = to;
        continue;
      }
      if (cell) {
        end_cell();
      }
      cell = Bar{row, note, from, to};
      cell_pixel = pixel;
    }
    if (cell) {
      end_cell();
    }
  }
  return out;
}

EmptyWindow::EmptyWindow(uint64_t from, uint64_t frames)
    : base::Error("the window starts at frame " + std::to_string(from) + ", at or past the end, " +
                  std::to_string(frames) + " frames"),
      from(from),
      frames(frames) {}

/// Where everything goes: the window in frames, the texts, the plot, the
/// lanes and the rows of notes, from the top of the canvas down.
struct StreamPicture::Layout {
  uint64_t frames;  ///< What is drawn lasts so long.
  uint64_t from;    ///< The window, in frames from the start.
  uint64_t end;
  uint64_t span;  ///< At least 1: an empty stream still gets its frame.
  double width;
  double height;

  TextStyle title_style;
  TextStyle text;  ///< Legends, the time and the axis.
  TextStyle note_style;
  TextStyle lane_style;
  double text_left;  ///< Where the title and the legends begin and end.
  double text_right;

  std::string title;  ///< Cut to fit, not yet escaped.
  std::string when;
  double title_baseline;
  double when_x;
  std::vector<LegendFlow::Piece> legend;

  double plot_top;
  double plot_width;
  double plot_height;
  double plot_bottom;
  double lanes_top;
  double lane_step;
  double lanes_height;
  double axis_baseline;

  int low;  ///< The lowest and the highest note with a row.
  int high;
  double row_height;
  double thickest;               ///< The thickness of the loudest bar alone in its row.
  std::vector<int> label_notes;  ///< The notes named on the axis.

  [[nodiscard]] double x_of(uint64_t frame) const {
    return kLeft + static_cast<double>(frame) / static_cast<double>(span) * plot_width;
  }
  [[nodiscard]] double row_top(int note) const { return plot_top + (high - note) * row_height; }
  [[nodiscard]] double lane_top(size_t lane) const {
    return lanes_top + static_cast<double>(lane) * lane_step;
  }
  [[nodiscard]] double lane_height() const { return lane_step - 3; }
  /// Where a note's label stands, its box centred on the row.
  [[nodiscard]] double label_baseline(int note) const {
    return row_top(note) + row_height / 2 + 0.3 * note_style.size;
  }
};

namespace {

/// The notes the pitch axis names: as many as fit without touching, every
/// row at most an octave from one. Rows close enough for a label every 1, 2,
/// 3, 4, 6 or 12 semitones are named on a grid that holds every C; closer
/// ones every 25 rows from the lowest, with a smaller font if even those
/// would touch.
std::vector<int> label_notes(int low, int high, double row_height, TextStyle& style) {
  const auto rows_apart = [&] { return (style.ascent() + style.descent() + 0.5) / row_height; };
  std::vector<int> notes;
  for (const int step : {1, 2, 3, 4, 6, 12}) {
    if (step >= rows_apart()) {
      for (int note = low; note <= high; ++note) {
        if (note % step == 0) {
          notes.push_back(note);
        }
      }
      return notes;
    }
  }
  constexpr int kStep = 25;  // an octave either side of each label
  style.size = std::min(style.size, (kStep * row_height - 0.5) / 1.05);
  const int rows = high - low + 1;
  const int labels = (rows + kStep - 1) / kStep;
  const int first = low + std::max(0, rows - 1 - 12 - kStep * (labels - 1));
  for (int i = 0; i < labels; ++i) {
    notes.push_back(first + kStep * i);
  }
  return notes;
}

/// The spacing of the time axis's ticks, in frames: the first that gives
/// fewer than kMostTicks steps, each wide enough for its label.
uint64_t tick_step(uint64_t span, uint64_t end, double plot_width, const TextStyle& style) {
  const bool hours = end >= 3600 * 60;
  const auto fits = [&](uint64_t step) {
    const double label = style.width(tick_label(end, hours, step < 60)) + 1.5 * style.size;
    return span / step < kMostTicks &&
           static_cast<double>(step) / static_cast<double>(span) * plot_width >= label;
  };
  const auto* const found = std::find_if(kTickSteps.begin(), kTickSteps.end(), fits);
  if (found != kTickSteps.end()) {
    return *found;
  }
  uint64_t step = kTickSteps.back();
  while (!fits(step) && step < UINT64_MAX / 4) {
    step *= 2;
  }
  return step;
}

}  // namespace

StreamPicture::Layout StreamPicture::lay_out(const PictureTitle& title) {
  Layout l{};
  l.frames = end_;
  l.from = options_.from;
  if (l.from > 0 && l.from >= l.frames) {
    throw EmptyWindow(l.from, l.frames);
  }
  l.end = std::min(options_.to.value_or(l.frames), l.frames);
  l.span = std::max<uint64_t>(l.end - l.from, 1);
  cover(l.span - 1);

  l.width = options_.width;
  l.height = options_.height;
  const bool small = l.width < kSmallWidth || l.height < kSmallHeight;
  l.title_style = TextStyle{small ? 11.0 : 14.0, true};
  l.text = TextStyle{small ? 9.0 : 12.0, false};
  l.note_style = TextStyle{small ? 9.0 : 11.0, false};
  l.lane_style = TextStyle{small ? 8.0 : 9.0, false};
  l.text_left = l.width < kSmallWidth ? kMargin : kLeft;
  l.text_right = l.width - kMargin;
  l.plot_width = l.width - kLeft - kRight;

  // The legend, wrapped to the canvas: channels, loudness, lanes, unison.
  l.title_baseline = 1.43 * l.title_style.size;
  LegendFlow legend(l.text_left, l.text_right,
                    l.title_baseline + l.title_style.descent() + (small ? 4 : 0.75 * l.text.size), l.text);
  for (int c = 1; c <= kChannels; ++c) {
    legend.add(kChannel1 + static_cast<size_t>(c - 1), l.text.size,
               "ch" + std::to_string(options_.channels.list()[static_cast<size_t>(c - 1)]));
  }
  legend.add(kSilent, 0, "silent");
  legend.add(kScale, 9.5 * l.text.size, "loudest");
  legend.add(kOutline, 0, "outline: key-on at level 0");
  if (options_.lanes) {
    legend.add(kLane, l.text.size, "not in the stream");
  }
  legend.add(kUnison, l.text.size, "unison: the row split");
  l.legend = legend.pieces();
  assert(l.legend.size() <= kMostLegendPieces);

  // From the bottom up: the time axis's labels, the lanes, the plot.
  l.axis_baseline = l.height - 1.5 * l.text.size;
  const double above_axis = l.axis_baseline - l.text.ascent() - 7;
  l.lane_step = options_.lanes ? std::min(13.0, std::max(9.5, l.height * 0.035)) : 0;
  l.lanes_height = options_.lanes ? 7 + kLanes * l.lane_step : 0;
  l.plot_top = legend.bottom() + (small ? 7 : 11);
  l.plot_bottom = std::max(above_axis - l.lanes_height, l.plot_top + 12);
  l.plot_height = l.plot_bottom - l.plot_top;
  l.lanes_top = l.plot_bottom + 7;

  // The rows: a semitone each, the notes of the window and at least an octave.
  l.low = lowest_ == 0 ? kDefaultLowNote : nearest_note(highest_);
  l.high = lowest_ == 0 ? kDefaultLowNote + kLeastRows - 1 : nearest_note(lowest_);
  l.high = std::min(l.high, l.low + kMostRows - 1);
  for (bool up = true; l.high - l.low + 1 < kLeastRows; up = !up) {
    (up ? l.high : l.low) += up ? 1 : -1;
  }
  l.row_height = l.plot_height / (l.high - l.low + 1);
  l.thickest = std::clamp(l.row_height * 0.9, 1.5, 12.0);
  l.label_notes = label_notes(l.low, l.high, l.row_height, l.note_style);

  // The title and the time it shows, cut to the canvas.
  l.when = base::duration(l.frames) + ", " + std::to_string(l.frames) + " frames";
  if (l.span != l.frames) {
    l.when = base::duration(l.from) + " to " + base::duration(l.end) + " of " + l.when;
  }
  const TextStyle when_style{l.title_style.size, false};
  const double room = l.text_right - l.text_left;
  const double gap = l.title_style.size;
  const std::string text = title_text(title);
  const double title_room =
      std::max(room - gap - when_style.width(l.when), std::min(l.title_style.width(text), 0.6 * room));
  l.title = cut_to_fit(text, title_room, l.title_style);
  l.when_x = l.text_left + l.title_style.width(l.title) + gap;
  l.when = cut_to_fit(l.when, l.text_right - l.when_x, when_style);
  return l;
}

std::vector<StreamPicture::DrawnBar> StreamPicture::bars_within_bound(const Layout& layout) const {
  const double frame_width = layout.plot_width / static_cast<double>(layout.span);
  const auto draw = [&](const std::vector<Bar>& bars) {
    std::vector<DrawnBar> drawn;
    drawn.reserve(bars.size());
    for (const Bar& bar : bars) {
      const bool lane = bar.row >= kChannels;
      DrawnBar d{bar.row, lane ? -1 : std::clamp(note_row(bar.note.period), layout.low, layout.high),
                 bar.note.level, layout.x_of(bar.from), layout.x_of(bar.to)};
      // A strike right after the bar before on the same note leaves a gap.
      if (bar.note.struck && !drawn.empty()) {
        DrawnBar& before = drawn.back();
        if (before.row == d.row && before.note == d.note && before.right == d.left) {
          before.right = before_strike(before.left, d.left, frame_width);
        }
      }
      drawn.push_back(d);
    }
    return share_rows(std::move(drawn));
  };
  std::vector<DrawnBar> drawn = draw(bars(layout.span, layout.plot_width));
  for (double pixels = 1; drawn.size() > kMostBars;) {
    pixels = std::max(pixels + 1, std::ceil(pixels * static_cast<double>(drawn.size()) / kMostBars));
    drawn = draw(bars(layout.span, layout.plot_width / pixels));
  }
  return drawn;
}

std::vector<StreamPicture::DrawnBar> StreamPicture::share_rows(std::vector<DrawnBar> drawn) {
  // Each note's bars, the sounding ones apart from the silent outlines, in
  // order of time; the lanes stay as they are.
  const auto group = [](const DrawnBar& bar) {
    return bar.note < 0 ? -1 : 2 * bar.note + (bar.level == 0 ? 1 : 0);
  };
  std::vector<size_t> order(drawn.size());
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return group(drawn[a]) != group(drawn[b]) ? group(drawn[a]) < group(drawn[b])
                                              : drawn[a].left < drawn[b].left;
  });
  std::vector<DrawnBar> out;
  out.reserve(drawn.size());
  for (size_t first = 0; first < order.size();) {
    size_t last = first;
    while (last < order.size() && group(drawn[order[last]]) == group(drawn[order[first]])) {
      ++last;
    }
    if (group(drawn[order[first]]) < 0) {
      for (size_t i = first; i < last; ++i) {
        out.push_back(drawn[order[i]]);
      }
      first = last;
      continue;
    }
    // A sweep across the note's bars: between two edges the same channels
    // sound, and each takes its part of the row, counted in channel order.
    std::vector<double> edges;
    for (size_t i = first; i < last; ++i) {
      edges.push_back(drawn[order[i]].left);
      edges.push_back(drawn[order[i]].right);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<size_t> sounding;  // indices into drawn, of bars that reach past the edge
    std::array<std::optional<size_t>, kChannels> open{};  // each channel's piece being drawn, in out
    size_t next = first;
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
      const double from = edges[e];
      const double to = edges[e + 1];
      std::erase_if(sounding, [&](size_t i) { return drawn[i].right <= from; });
      while (next < last && drawn[order[next]].left <= from) {
        sounding.push_back(order[next++]);
      }
      std::sort(sounding.begin(), sounding.end(),
                [&](size_t a, size_t b) { return drawn[a].row < drawn[b].row; });
      const int parts = static_cast<int>(sounding.size());
      for (int part = 0; part < parts; ++part) {
        const DrawnBar& bar = drawn[sounding[static_cast<size_t>(part)]];
        std::optional<size_t>& piece = open[bar.row];
        if (piece && out[*piece].right == from && out[*piece].part == part && out[*piece].parts == parts &&
            out[*piece].level == bar.level && out[*piece].left >= bar.left) {
          out[*piece].right = to;
        } else {
          DrawnBar split = bar;
          split.left = from;
          split.right = to;
          split.part = part;
          split.parts = parts;
          piece = out.size();
          out.push_back(split);
        }
      }
    }
    first = last;
  }
  // In rows, and in each row in order of time: a group a row.
  std::stable_sort(out.begin(), out.end(), [](const DrawnBar& a, const DrawnBar& b) {
    return a.row != b.row ? a.row < b.row : a.left < b.left;
  });
  return out;
}

/// The canvas and the plot's frame.
void StreamPicture::write_canvas(const Layout& layout, std::ostream& svg) const {
  line<kLineSize>(
      svg,
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f "
      "%.0f\" font-family=\"sans-serif\" font-size=\"12\">\n",
      layout.width, layout.height, layout.width, layout.height);
  line<kLineSize>(svg, "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n");
  line<kLineSize>(svg,
                  "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#fcfcfc\" "
                  "stroke=\"#bbbbbb\"/>\n",
                  kLeft, layout.plot_top, layout.plot_width, layout.plot_height);
}

/// The title: the file and its tags, then how long, and the window.
void StreamPicture::write_title(const Layout& layout, std::ostream& svg) const {
  line<kTitleLineSize>(svg, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%.0f\" font-weight=\"bold\">%s</text>\n",
                       layout.text_left, layout.title_baseline, layout.title_style.size,
                       xml_escaped(layout.title).c_str());
  line<kLineSize>(svg, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%.0f\" fill=\"#555555\">%s</text>\n",
                  layout.when_x, layout.title_baseline, layout.title_style.size,
                  xml_escaped(layout.when).c_str());
}

/// The legends: channels, loudness, the lanes and notes in unison.
void StreamPicture::write_legends(const Layout& layout, std::ostream& svg) const {
  const double size = layout.text.size;
  for (const LegendFlow::Piece& piece : layout.legend) {
    const double top = piece.baseline - 0.83 * size;  // of a swatch as tall as the text
    if (piece.swatch_width > 0) {
      if (piece.entry == kScale) {
        // The levels from silent to loudest, a bar each, as the plot draws them.
        double x = piece.x;
        const double middle = piece.baseline - 0.33 * size;
        for (const int level : kLegendLevels) {
          if (level == 0) {
            const double h = size * thickness(kFaintest);
            line<kLineSize>(svg,
                            "<rect x=\"%.1f\" y=\"%.2f\" width=\"%.1f\" height=\"%.2f\" fill=\"none\" "
                            "stroke=\"#333333\" stroke-width=\"0.75\"/>\n",
                            x, middle - h / 2, 1.5 * size, h);
          } else {
            const double h = size * thickness(level);
            line<kLineSize>(svg,
                            "<rect x=\"%.1f\" y=\"%.2f\" width=\"%.1f\" height=\"%.2f\" fill=\"#333333\" "
                            "fill-opacity=\"%.2f\"/>\n",
                            x, middle - h / 2, 1.5 * size, h, opacity(level));
          }
          x += 2 * size;
        }
      } else if (piece.entry == kUnison) {
        // Two channels' halves of one row.
        line<kLineSize>(svg,
                        "<rect x=\"%.1f\" y=\"%.2f\" width=\"%.1f\" height=\"%.2f\" fill=\"%s\"/>"
                        "<rect x=\"%.1f\" y=\"%.2f\" width=\"%.1f\" height=\"%.2f\" fill=\"%s\"/>\n",
                        piece.x, top, size, size / 2, kColours[1], piece.x, top + size / 2, size, size / 2,
                        kColours[2]);
      } else {
        line<kLineSize>(svg, "<rect x=\"%.1f\" y=\"%.2f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n",
                        piece.x, top, size, size,
                        piece.entry == kLane ? kLaneColour : kColours[piece.entry - kChannel1 + 1]);
      }
    }
    if (!piece.text.empty()) {
      line<kLineSize>(svg, "<text x=\"%.1f\" y=\"%.2f\" font-size=\"%.0f\"%s>%s</text>\n", piece.text_x,
                      piece.baseline, size, piece.entry < kSilent ? "" : " fill=\"#555555\"",
                      xml_escaped(piece.text).c_str());
    }
  }
}

/// A row per semitone, a line between each, a darker one below each C, and
/// the names of the notes.
void StreamPicture::write_rows(const Layout& layout, std::ostream& svg) const {
  for (int note = layout.low + 1; note <= layout.high; ++note) {
    const bool octave = note % 12 == 0;
    const double bottom = layout.row_top(note) + layout.row_height;
    if (octave || layout.row_height >= 2) {
      line<kLineSize>(svg, "<line x1=\"%.1f\" y1=\"%.2f\" x2=\"%.1f\" y2=\"%.2f\" stroke=\"%s\"/>\n", kLeft,
                      bottom, kLeft + layout.plot_width, bottom, octave ? "#a8a8a8" : "#ececec");
    }
  }
  for (const int note : layout.label_notes) {
    line<kLineSize>(
        svg, "<text x=\"%.1f\" y=\"%.2f\" text-anchor=\"end\" font-size=\"%.3g\" fill=\"%s\">%s</text>\n",
        kLeft - 6, layout.label_baseline(note), layout.note_style.size,
        note % 12 == 0 ? "#333333" : "#999999", note_name(note).c_str());
  }
}

/// The time axis, in the song's time: a line at every tick, and as many of
/// their labels as fit apart, within the canvas.
void StreamPicture::write_axis(const Layout& layout, std::ostream& svg) const {
  const uint64_t step = tick_step(layout.span, layout.end, layout.plot_width, layout.text);
  const bool hours = layout.end >= 3600 * 60;
  std::optional<Box> last;
  for (uint64_t tick = (layout.from + step - 1) / step * step; tick <= layout.end; tick += step) {
    const double tx = layout.x_of(tick - layout.from);
    const std::string label = tick_label(tick, hours, step < 60);
    const double half = layout.text.width(label) / 2;
    const double x = std::clamp(tx, kMargin / 2 + half, layout.width - kMargin / 2 - half);
    const Box box = text_box(label, x, layout.axis_baseline, layout.text, "middle");
    line<kLineSize>(svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>", tx,
                    layout.plot_top, tx, layout.plot_bottom + layout.lanes_height);
    if (!last || box.left >= last->right + layout.text.size / 2) {
      line<kLineSize>(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"%.0f\">%s</text>",
                      x, layout.axis_baseline, layout.text.size, label.c_str());
      last = box;
    }
    svg << '\n';
    if (layout.end - tick < step) {
      break;  // the next tick would pass the end, or overflow
    }
  }
}

/// The grey lanes below the plot, each with its name.
void StreamPicture::write_lanes(const Layout& layout, std::ostream& svg) const {
  for (size_t lane = 0; lane < kLanes; ++lane) {
    const double y = layout.lane_top(lane);
    const std::string name = lane == static_cast<size_t>(Lane::kFmLeftOut)
                                 ? "ch" + std::to_string(options_.channels.left_out()) + kLaneNames[lane]
                                 : kLaneNames[lane];
    line<kLineSize>(
        svg,
        "<rect x=\"%.1f\" y=\"%.2f\" width=\"%.1f\" height=\"%.2f\" fill=\"#f0f0f0\"/>"
        "<text x=\"%.1f\" y=\"%.2f\" text-anchor=\"end\" font-size=\"%.0f\" fill=\"#666666\">%s</text>\n",
        kLeft, y, layout.plot_width, layout.lane_height(), kLeft - 6,
        y + layout.lane_height() / 2 + 0.3 * layout.lane_style.size, layout.lane_style.size, name.c_str());
  }
}

/// The bars, a group a row, and then the outlines of the silent ones.
void StreamPicture::write_bars(const Layout& layout, const std::vector<DrawnBar>& drawn,
                               std::ostream& svg) const {
  // The part of its note's row a bar takes: its top and its height.
  const auto band = [&](const DrawnBar& bar) {
    const double part = layout.thickest / bar.parts;
    return std::pair{layout.row_top(bar.note) + (layout.row_height - layout.thickest) / 2 + bar.part * part,
                     part};
  };
  size_t group = SIZE_MAX;
  for (const DrawnBar& bar : drawn) {
    if (bar.level == 0 && bar.note >= 0) {
      continue;
    }
    if (bar.row != group) {
      if (group != SIZE_MAX) {
        line<kLineSize>(svg, "</g>\n");
      }
      group = bar.row;
      line<kLineSize>(svg, "<g fill=\"%s\">\n", bar.row < kChannels ? kColours[bar.row + 1] : kLaneColour);
    }
    const double width = std::max(bar.right - bar.left, 0.5);
    if (bar.note < 0) {
      line<kBarLineSize>(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n", bar.left,
                         layout.lane_top(bar.row - kChannels), width, layout.lane_height());
      continue;
    }
    const auto [top, part] = band(bar);
    const double height = part * thickness(bar.level);
    line<kBarLineSize>(svg,
                       "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill-opacity=\"%.2f\"/>\n",
                       bar.left, top + (part - height) / 2, width, height, opacity(bar.level));
  }
  if (group != SIZE_MAX) {
    line<kLineSize>(svg, "</g>\n");
  }
  // A key-on at level 0: a thin outline of the faintest bar, over the others.
  bool outlines = false;
  for (const DrawnBar& bar : drawn) {
    if (bar.level != 0 || bar.note < 0) {
      continue;
    }
    if (!outlines) {
      line<kLineSize>(svg, "<g fill=\"none\" stroke-width=\"0.75\">\n");
      outlines = true;
    }
    const auto [top, part] = band(bar);
    const double height = part * thickness(kFaintest);
    line<kBarLineSize>(svg, "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" stroke=\"%s\"/>\n",
                       bar.left, top + (part - height) / 2, std::max(bar.right - bar.left, 0.5), height,
                       kColours[bar.row + 1]);
  }
  if (outlines) {
    line<kLineSize>(svg, "</g>\n");
  }
}

void StreamPicture::write(const PictureTitle& title, std::ostream& svg) {
  const Layout layout = lay_out(title);
  const std::vector<DrawnBar> drawn = bars_within_bound(layout);
  write_canvas(layout, svg);
  write_title(layout, svg);
  write_legends(layout, svg);
  write_rows(layout, svg);
  write_axis(layout, svg);
  if (options_.lanes) {
    write_lanes(layout, svg);
  }
  write_bars(layout, drawn, svg);
  svg << "</svg>\n";
}

void draw_stream(base::ByteSource& stream, const PictureOptions& options, const PictureTitle& title,
                 std::ostream& svg) {
  StreamPicture picture(options);
  NoteTracker notes([&picture](const Note& note) { picture.add_note(note); });
  read_notes(stream, notes);
  picture.last(notes.frames());
  picture.write(title, svg);
}

}  // namespace convrt::dump
