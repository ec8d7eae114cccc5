#include "dump/stream_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/text_format.h"
#include "dump/pitch.h"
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

constexpr double kLeft = 60;
constexpr double kRight = 16;
constexpr double kTop = 56;
constexpr double kBottom = 34;  ///< The time axis's labels.
constexpr double kLaneHeight = 10;
constexpr double kLaneStep = 13;
constexpr double kLanesHeight = 6 + kLanes * kLaneStep;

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

/// Tick spacings in frames, the first that gives fewer than kMostTicks steps;
/// beyond the last, it doubles until one does.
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
constexpr size_t kMostLines = 10                           // the frame, the plot, the style
                              + 2 * kChannels + 2 * 8 + 4  // legends
                              + kMostTicks + 1             // ticks
                              + 2 * kMostRows              // note rows and their labels
                              + 2 * kLanes                 // lanes and their names
                              + 2 * (kChannels + kLanes);  // a group a row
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

uint64_t tick_step(uint64_t frames) {
  const auto fits = [&](uint64_t step) { return frames / step < kMostTicks; };
  const auto* const found = std::find_if(kTickSteps.begin(), kTickSteps.end(), fits);
  if (found != kTickSteps.end()) {
    return *found;
  }
  uint64_t step = kTickSteps.back();
  while (!fits(step)) {
    step *= 2;
  }
  return step;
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

/// The title's text: the name and the tags, each made safe and cut.
std::string title_text(const PictureTitle& title) {
  std::string text = cut(files::safe_text(title.name), kMostTagCharacters);
  for (const std::string& tag : title.tags) {
    if (!tag.empty()) {
      text += " \u00b7 " + cut(files::safe_text(tag), kMostTagCharacters);
    }
  }
  return xml_escaped(cut(text, kMostTitleCharacters));
}

}  // namespace

void StreamPicture::Column::merge(const Column& other) {
  if (other.period == period && other.level == level) {
    frames += other.frames;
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

bool StreamPicture::add(size_t row, uint64_t from, uint64_t to, int period, int level) {
  end_ = std::max(end_, to);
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
    cells[static_cast<std::ptrdiff_t>(column)].merge(Column{length, period, level});
  }
  return true;
}

void StreamPicture::add_note(const Note& note) {
  if (add(static_cast<size_t>(note.channel - 1), note.from, note.to, note.period, note.level)) {
    lowest_ = lowest_ == 0 ? note.period : std::min(lowest_, note.period);
    highest_ = std::max(highest_, note.period);
  }
}

void StreamPicture::add_lane(Lane lane, uint64_t from, uint64_t to) {
  if (options_.lanes) {
    add(kChannels + static_cast<size_t>(lane), from, to, 0, 0);
  }
}

std::vector<StreamPicture::Bar> StreamPicture::bars(uint64_t span, double cell_count) const {
  std::vector<Bar> out;
  // Periods of one note are drawn alike: their cells join, leaving no seam.
  const auto same = [](const Column& a, const Column& b) {
    return a.level == b.level && (a.period == b.period || note_row(a.period) == note_row(b.period));
  };
  for (size_t row = 0; row < rows_; ++row) {
    // The columns within one pixel column become one cell, and neighbouring
    // cells with the same note one bar.
    std::optional<Bar> cell;
    uint64_t cell_pixel = 0;
    const auto end_cell = [&] {
      if (!out.empty() && out.back().row == row && out.back().to == cell->from &&
          same(out.back().note, cell->note)) {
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

std::string StreamPicture::write(uint64_t stream_frames, const PictureTitle& title, std::ostream& svg) {
  const uint64_t frames = std::max(stream_frames, end_);
  const uint64_t from = options_.from;
  if (from > 0 && from >= frames) {
    return "--from " + base::duration(from) + " is at or past the end, " + base::duration(frames) + " (" +
           std::to_string(frames) + " frames): nothing to draw";
  }
  const uint64_t end = std::min(options_.to.value_or(frames), frames);
  const uint64_t span = std::max<uint64_t>(end - from, 1);  // an empty stream still gets its frame
  cover(span - 1);

  const double width = options_.width;
  const double height = options_.height;
  const double plot_width = width - kLeft - kRight;
  const double lanes_height = options_.lanes ? kLanesHeight : 0;
  const double plot_height = std::max(height - kTop - kBottom - lanes_height, 12.0);
  const double plot_bottom = kTop + plot_height;

  // At most kMostBars: cells of more pixels each until they fit.
  std::vector<Bar> drawn = bars(span, plot_width);
  for (double pixels = 1; drawn.size() > kMostBars;) {
    pixels = std::max(pixels + 1, std::ceil(pixels * static_cast<double>(drawn.size()) / kMostBars));
    drawn = bars(span, plot_width / pixels);
  }

  // The rows: a semitone each, the notes of the window and at least an octave.
  int low = lowest_ == 0 ? kDefaultLowNote : nearest_note(highest_);
  int high = lowest_ == 0 ? kDefaultLowNote + kLeastRows - 1 : nearest_note(lowest_);
  high = std::min(high, low + kMostRows - 1);
  for (bool up = true; high - low + 1 < kLeastRows; up = !up) {
    (up ? high : low) += up ? 1 : -1;
  }
  const double row_height = plot_height / (high - low + 1);
  const auto row_top = [&](int note) { return kTop + (high - note) * row_height; };
  const double thickest = std::clamp(row_height * 0.9, 1.5, 12.0);

  const auto x_of = [&](uint64_t frame) {
    return kLeft + static_cast<double>(frame) / static_cast<double>(span) * plot_width;
  };

  line<kLineSize>(
      svg,
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f "
      "%.0f\" font-family=\"sans-serif\" font-size=\"12\">\n",
      width, height, width, height);
  line<kLineSize>(svg, "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n");
  line<kLineSize>(svg,
                  "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#fcfcfc\" "
                  "stroke=\"#bbbbbb\"/>\n",
                  kLeft, kTop, plot_width, plot_height);

  // The title: the file and its tags, then how long, and the window.
  std::string when = base::duration(frames) + ", " + std::to_string(frames) + " frames";
  if (span != frames) {
    when = base::duration(from) + " to " + base::duration(end) + " of " + when;
  }
  line<kTitleLineSize>(svg,
                       "<text x=\"%.1f\" y=\"20\" font-size=\"14\" font-weight=\"bold\">%s<tspan dx=\"14\" "
                       "font-weight=\"normal\" fill=\"#555555\">%s</tspan></text>\n",
                       kLeft, title_text(title).c_str(), when.c_str());

  // The legends: channels, loudness, and the lanes.
  double x = kLeft;
  for (int c = 1; c <= kChannels; ++c, x += 48) {
    line<kLineSize>(svg,
                    "<rect x=\"%.1f\" y=\"32\" width=\"12\" height=\"12\" fill=\"%s\"/>"
                    "<text x=\"%.1f\" y=\"42\">ch%d</text>\n",
                    x, kColours[c], x + 16, options_.channels.list()[c - 1]);
  }
  x += 12;
  line<kLineSize>(svg, "<text x=\"%.1f\" y=\"42\" fill=\"#555555\">loudness: silent</text>\n", x);
  x += 100;
  for (const int level : kLegendLevels) {
    const double h = std::max(thickest, 6.0);
    if (level == 0) {
      line<kLineSize>(svg,
                      "<rect x=\"%.1f\" y=\"%.1f\" width=\"18\" height=\"%.1f\" fill=\"none\" "
                      "stroke=\"#333333\"/>\n",
                      x, 38 - h / 2, h);
    } else {
      line<kLineSize>(svg,
                      "<rect x=\"%.1f\" y=\"%.1f\" width=\"18\" height=\"%.1f\" fill=\"#333333\" "
                      "fill-opacity=\"%.2f\"/>\n",
                      x, 38 - h * thickness(level) / 2, h * thickness(level), opacity(level));
    }
    x += 24;
  }
  line<kLineSize>(
      svg, "<text x=\"%.1f\" y=\"42\" fill=\"#555555\">loudest (outline: key-on at level 0)</text>\n", x);
  x += 230;
  if (options_.lanes) {
    line<kLineSize>(svg,
                    "<rect x=\"%.1f\" y=\"32\" width=\"12\" height=\"12\" fill=\"%s\"/>"
                    "<text x=\"%.1f\" y=\"42\" fill=\"#555555\">not in the stream</text>\n",
                    x, kLaneColour, x + 16);
  }

  // A row per semitone, a line between each, a darker one below each C.
  const bool every_note = row_height >= 12;
  for (int note = low; note <= high; ++note) {
    const bool octave = note % 12 == 0;
    const double bottom = row_top(note) + row_height;
    if (note > low && (octave || row_height >= 2)) {
      line<kLineSize>(svg, "<line x1=\"%.1f\" y1=\"%.2f\" x2=\"%.1f\" y2=\"%.2f\" stroke=\"%s\"/>\n", kLeft,
                      bottom, kLeft + plot_width, bottom, octave ? "#a8a8a8" : "#ececec");
    }
    if (octave || every_note || note == low || note == high) {
      line<kLineSize>(
          svg, "<text x=\"%.1f\" y=\"%.2f\" text-anchor=\"end\" font-size=\"11\" fill=\"%s\">%s</text>\n",
          kLeft - 6, row_top(note) + row_height / 2 + 4, octave ? "#333333" : "#999999",
          note_name(note).c_str());
    }
  }

  // The time axis, in the song's time.
  const uint64_t step = tick_step(span);
  const bool hours = end >= 3600 * 60;
  const double labels_y = plot_bottom + lanes_height + 16;
  for (uint64_t tick = (from + step - 1) / step * step; tick <= end; tick += step) {
    const double tx = x_of(tick - from);
    line<kLineSize>(svg,
                    "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>"
                    "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n",
                    tx, kTop, tx, plot_bottom + lanes_height, tx, labels_y,
                    tick_label(tick, hours, step < 60).c_str());
    if (end - tick < step) {
      break;  // the next tick would pass the end, or overflow
    }
  }

  if (options_.lanes) {
    for (int lane = 0; lane < kLanes; ++lane) {
      const double y = plot_bottom + 6 + lane * kLaneStep;
      const std::string name = lane == static_cast<int>(Lane::kFmLeftOut)
                                   ? "ch" + std::to_string(options_.channels.left_out()) + kLaneNames[lane]
                                   : kLaneNames[lane];
      line<kLineSize>(
          svg,
          "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#f0f0f0\"/>"
          "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" font-size=\"10\" fill=\"#666666\">%s</text>\n",
          kLeft, y, plot_width, kLaneHeight, kLeft - 6, y + 8.5, name.c_str());
    }
  }

  // The bars, a group a row.
  size_t group = SIZE_MAX;
  for (const Bar& bar : drawn) {
    if (bar.row != group) {
      if (group != SIZE_MAX) {
        line<kLineSize>(svg, "</g>\n");
      }
      group = bar.row;
      line<kLineSize>(svg, "<g fill=\"%s\">\n", bar.row < kChannels ? kColours[bar.row + 1] : kLaneColour);
    }
    const double bx = x_of(bar.from);
    const double bw = std::max(x_of(bar.to) - bx, 0.5);
    if (bar.row >= kChannels) {
      const double y = plot_bottom + 6 + static_cast<double>(bar.row - kChannels) * kLaneStep;
      line<kBarLineSize>(svg, "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.0f\"/>\n", bx, y, bw,
                         kLaneHeight);
      continue;
    }
    const int note = std::clamp(note_row(bar.note.period), low, high);
    const double centre = row_top(note) + row_height / 2;
    if (bar.note.level == 0) {
      line<kBarLineSize>(svg,
                         "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" "
                         "stroke=\"%s\"/>\n",
                         bx, centre - thickest / 2, bw, thickest, kColours[bar.row + 1]);
      continue;
    }
    const double bar_height = thickest * thickness(bar.note.level);
    line<kBarLineSize>(svg,
                       "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill-opacity=\"%.2f\"/>\n",
                       bx, centre - bar_height / 2, bw, bar_height, opacity(bar.note.level));
  }
  if (group != SIZE_MAX) {
    line<kLineSize>(svg, "</g>\n");
  }
  svg << "</svg>\n";
  return {};
}

std::string draw_stream(base::ByteSource& stream, const PictureOptions& options, const PictureTitle& title,
                        std::ostream& svg, bool* window_fault) {
  StreamPicture picture(options);
  NoteTracker notes([&picture](const Note& note) { picture.add_note(note); });
  std::string fault = read_notes(stream, notes);
  const bool read = fault.empty();
  if (read) {
    fault = picture.write(notes.frames(), title, svg);
  }
  if (window_fault != nullptr) {
    *window_fault = read && !fault.empty();
  }
  return fault;
}

}  // namespace convrt::dump
