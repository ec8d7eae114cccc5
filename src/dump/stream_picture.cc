#include "dump/stream_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

#include "base/text_format.h"
#include "convert/converter_state.h"
#include "dump/stream_listing.h"
#include "format/event_stream_reader.h"

namespace convrt::dump {

namespace {

constexpr std::array<const char*, format::kConvertedChannels + 1> kColours = {
    "", "#e6194b", "#3cb44b", "#4363d8", "#f58231", "#911eb4"};
constexpr double kWidth = 1400;
constexpr double kHeight = 640;
constexpr double kLeft = 80;
constexpr double kRight = 20;
constexpr double kTop = 50;
constexpr double kBottom = 50;
constexpr double kBarHeight = 5;
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kPlotHeight = kHeight - kTop - kBottom;
constexpr size_t kPlotColumns = static_cast<size_t>(kPlotWidth);
static_assert(StreamPicture::kColumns == 2 * kPlotColumns);

/// Tick spacings in seconds, the first that gives at most kMostTicks - 1
/// steps; beyond the last, it doubles until one does.
constexpr std::array<uint64_t, 18> kTickSteps = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                                 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
constexpr uint64_t kMostTicks = 21;

// Every line goes through `line`, and there are at most kMostLines of them:
// the frame, ticks, octave lines (periods are below 1024, each line doubles
// it), labels, the legend, and a bar per channel and pixel column.
constexpr size_t kLineSize = 256;
constexpr size_t kMostLines =
    3 + kMostTicks + 10 + 2 + format::kConvertedChannels + 1 + 1 + format::kConvertedChannels * kPlotColumns;
static_assert(kMostLines * (kLineSize - 1) <= kMaxPictureBytes);

[[gnu::format(printf, 2, 3)]] void line(std::ostream& svg, const char* format, ...) {
  char text[kLineSize];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  svg.write(text, std::clamp<std::streamsize>(n, 0, sizeof text - 1));
}

/// "m:ss", or "h:mm:ss" on a time axis that reaches an hour.
std::string clock(uint64_t seconds, bool hours) {
  char text[48];
  if (hours) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  }
  return text;
}

uint64_t tick_step(uint64_t seconds) {
  const auto fits = [&](uint64_t step) { return seconds / step < kMostTicks; };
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

/// Reads a stream into `picture`: every stretch of frames in which a channel
/// sounds one period at one level becomes a note. Returns the fault, if any.
std::string walk(base::ByteSource& stream, uint64_t& frames, StreamPicture& picture) {
  format::EventStreamReader reader(stream);
  if (!reader.read_preamble()) {
    return reader.error();
  }
  struct Voice {
    bool on = false;
    int period = 0;
    int level = 0;
    uint64_t since = 0;
  };
  std::array<Voice, format::kConvertedChannels + 1> voices{};
  const auto close = [&](int c, uint64_t at) {
    Voice& v = voices[c];
    if (v.on && v.period != 0) {
      picture.add_note(c, v.since, at, v.period, v.level);
    }
    v.since = at;
  };
  frames = 0;
  uint64_t at = 0;  // the frame the current record stands for, from 0
  while (true) {
    frames += format::kIdleRun * reader.skip_idle_markers();
    const auto item = reader.next();
    if (!item) {
      break;
    }
    if (item->kind == format::StreamItem::kFrameMarker) {
      frames += item->unchanged + 1;
      at = frames - 1;
      continue;
    }
    const int c = item->code.channel;
    Voice& v = voices[c];
    switch (item->code.kind) {
      case format::EventKind::kPeriod:
        close(c, at);
        v.period = item->value;
        break;
      case format::EventKind::kLevel:
        close(c, at);
        v.level = item->value;
        break;
      case format::EventKind::kKey:
        close(c, at);  // a key-on of a sounding channel starts a new note
        v.on = item->value != 0;
        break;
      default:
        break;
    }
  }
  for (int c = 1; c <= format::kConvertedChannels; ++c) {
    close(c, frames);
  }
  return reader.error();
}

}  // namespace

void StreamPicture::Column::merge(const Column& other) {
  if (other.period == period && other.level == level) {
    frames += other.frames;
  } else if (other.frames > frames || (other.frames == frames && other.level > level)) {
    *this = other;
  }
}

StreamPicture::StreamPicture() : columns_(format::kConvertedChannels * kColumns) {}

void StreamPicture::cover(uint64_t frame) {
  while ((frame >> shift_) >= kColumns) {
    for (auto row = columns_.begin(); row != columns_.end(); row += kColumns) {
      for (size_t i = 0; i < kColumns / 2; ++i) {
        row[i] = row[2 * i];
        row[i].merge(row[2 * i + 1]);
      }
      std::fill(row + kColumns / 2, row + kColumns, Column{});
    }
    ++shift_;
  }
}

void StreamPicture::add_note(int channel, uint64_t from, uint64_t to, int period, int level) {
  if (to <= from) {
    return;
  }
  cover(to - 1);
  lowest_ = std::min(lowest_, period);
  highest_ = std::max(highest_, period);
  any_ = true;
  end_ = std::max(end_, to);
  const auto row = columns_.begin() + static_cast<std::ptrdiff_t>((channel - 1) * kColumns);
  for (uint64_t column = from >> shift_; column <= (to - 1) >> shift_; ++column) {
    const uint64_t start = std::max(from, column << shift_);
    const uint64_t left_in_column = frames_per_column() - (start - (column << shift_));
    const uint64_t length = std::min(to - start, left_in_column);
    row[static_cast<std::ptrdiff_t>(column)].merge(Column{length, period, level});
  }
}

void StreamPicture::write(uint64_t stream_frames, std::ostream& svg) {
  const uint64_t frames = std::max(stream_frames, end_);
  if (frames > 0) {
    cover(frames - 1);
  }
  const int lowest = any_ ? lowest_ : 26;
  const int highest = any_ ? highest_ : 1016;
  const double span = static_cast<double>(std::max<uint64_t>(frames, 1));
  const double log_low = std::log(lowest + 1.0);
  const double log_span = std::max(std::log(highest + 1.0) - log_low, 0.1);
  const auto x_of = [&](uint64_t frame) { return kLeft + static_cast<double>(frame) / span * kPlotWidth; };
  // A smaller period is a higher note: it goes higher on the picture.
  const auto y_of = [&](int period) {
    return kTop + (std::log(period + 1.0) - log_low) / log_span * (kPlotHeight - kBarHeight);
  };

  line(svg,
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
       "font-family=\"sans-serif\" font-size=\"12\">\n",
       kWidth, kHeight, kWidth, kHeight);
  line(svg, "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n");
  line(svg,
       "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#fafafa\" stroke=\"#bbbbbb\"/>\n",
       kLeft, kTop, kPlotWidth, kPlotHeight);

  const uint64_t seconds = frames / 60;
  const uint64_t step = tick_step(seconds);
  for (uint64_t whole = 0; whole <= seconds; whole += step) {
    const double x = x_of(whole * 60);
    line(svg,
         "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>"
         "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n",
         x, kTop, x, kTop + kPlotHeight, x, kTop + kPlotHeight + 18, clock(whole, seconds >= 3600).c_str());
  }
  // A line every octave: each halves the period.
  for (int period = lowest; period <= highest; period = (period + 1) * 2 - 1) {
    const double y = y_of(period) + kBarHeight / 2;
    line(svg,
         "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e4e4e4\" stroke-dasharray=\"4 4\"/>"
         "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" fill=\"#888888\">%d</text>\n",
         kLeft, y, kLeft + kPlotWidth, y, kLeft - 6, y + 4, period);
  }
  line(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">time (%s in all)</text>\n",
       kLeft + kPlotWidth / 2, kHeight - 10, base::duration(frames).c_str());
  line(svg,
       "<text transform=\"translate(20 %.1f) rotate(-90)\" text-anchor=\"middle\">pitch: higher notes "
       "higher (period, a line an octave)</text>\n",
       kTop + kPlotHeight / 2);
  for (int c = 1; c <= format::kConvertedChannels; ++c) {
    const double x = kLeft + (c - 1) * 110;
    line(svg,
         "<rect x=\"%.1f\" y=\"18\" width=\"14\" height=\"14\" fill=\"%s\"/>"
         "<text x=\"%.1f\" y=\"30\">channel %d</text>\n",
         x, kColours[c], x + 20, c);
  }
  line(svg,
       "<text x=\"%.1f\" y=\"30\" fill=\"#666666\">bar: key on to key off; the fainter, the quieter</text>\n",
       kLeft + 5 * 110 + 10);

  // The columns within one pixel column become one cell, and neighbouring
  // cells with the same note one bar.
  struct Bar {
    Column note;
    uint64_t from = 0;
    uint64_t to = 0;
  };
  for (int c = 1; c <= format::kConvertedChannels; ++c) {
    const auto draw = [&](const Bar& bar) {
      const double opacity = 0.15 + 0.85 * std::clamp(bar.note.level, 0, 31) / 31.0;
      line(svg,
           "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\" fill-opacity=\"%.2f\"/>\n",
           x_of(bar.from), y_of(bar.note.period), std::max(x_of(bar.to) - x_of(bar.from), 0.5), kBarHeight,
           kColours[c], opacity);
    };
    std::optional<Bar> bar;
    std::optional<Bar> cell;
    uint64_t cell_pixel = 0;
    const auto end_cell = [&] {
      if (bar && bar->to == cell->from && bar->note.period == cell->note.period &&
          bar->note.level == cell->note.level) {
        bar->to = cell->to;
        return;
      }
      if (bar) {
        draw(*bar);
      }
      bar = cell;
    };
    const auto row = columns_.begin() + static_cast<std::ptrdiff_t>((c - 1) * kColumns);
    for (uint64_t column = 0; column < kColumns; ++column) {
      const Column& note = row[static_cast<std::ptrdiff_t>(column)];
      if (note.frames == 0) {
        continue;
      }
      const uint64_t from = column << shift_;
      const uint64_t to = from + std::min(frames_per_column(), frames - from);
      const auto pixel = static_cast<uint64_t>(static_cast<double>(from) / span * kPlotWidth);
      if (cell && pixel == cell_pixel) {
        cell->note.merge(note);
        cell->to = to;
        continue;
      }
      if (cell) {
        end_cell();
      }
      cell = Bar{note, from, to};
      cell_pixel = pixel;
    }
    if (cell) {
      end_cell();
    }
    if (bar) {
      draw(*bar);
    }
  }
  svg << "</svg>\n";
}

std::string draw_stream(base::ByteSource& stream, std::ostream& svg) {
  StreamPicture picture;
  uint64_t frames = 0;
  std::string error = walk(stream, frames, picture);
  if (error.empty()) {
    picture.write(frames, svg);
  }
  return error;
}

}  // namespace convrt::dump
