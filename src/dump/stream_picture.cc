#include "dump/stream_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "dump/event_stream.h"
#include "dump/stream_listing.h"
#include "state/converter_state.h"

namespace convrt::dump {

namespace {

constexpr std::array<const char*, kConvertedChannels + 1> kColours = {"",        "#e6194b", "#3cb44b",
                                                                      "#4363d8", "#f58231", "#911eb4"};
constexpr double kWidth = 1400;
constexpr double kHeight = 640;
constexpr double kLeft = 80;
constexpr double kRight = 20;
constexpr double kTop = 50;
constexpr double kBottom = 50;
constexpr double kBarHeight = 5;

/// Walks a stream, calling `bar(channel, from, to, period, level)` for every
/// stretch of frames in which a channel sounds one period at one level.
template <typename Bar>
std::string walk(ByteSource& stream, uint64_t& frames, Bar&& bar) {
  EventStreamReader reader(stream);
  if (!reader.read_preamble()) {
    return reader.error();
  }
  struct Voice {
    bool on = false;
    int period = 0;
    int level = 0;
    uint64_t since = 0;
  };
  std::array<Voice, kConvertedChannels + 1> voices{};
  const auto close = [&](int c, uint64_t at) {
    Voice& v = voices[c];
    if (v.on && at > v.since && v.period != 0) {
      bar(c, v.since, at, v.period, v.level);
    }
    v.since = at;
  };
  frames = 0;
  uint64_t at = 0;  // the frame the current record stands for, from 0
  while (const auto item = reader.next()) {
    if (item->kind == StreamItem::kIdleMarker) {
      frames += kIdleRun;
      continue;
    }
    if (item->kind == StreamItem::kFrameMarker) {
      frames += item->unchanged + 1;
      at = frames - 1;
      continue;
    }
    const int c = item->code.channel;
    Voice& v = voices[c];
    switch (item->code.kind) {
      case EventKind::kPeriod:
        close(c, at);
        v.period = item->value;
        break;
      case EventKind::kLevel:
        close(c, at);
        v.level = item->value;
        break;
      case EventKind::kKey:
        close(c, at);  // a key-on of a sounding channel starts a new note
        v.on = item->value != 0;
        break;
      default:
        break;
    }
  }
  for (int c = 1; c <= kConvertedChannels; ++c) {
    close(c, frames);
  }
  return reader.error();
}

}  // namespace

std::string draw_stream(const std::function<std::unique_ptr<ByteSource>()>& open, std::ostream& svg) {
  uint64_t frames = 0;
  int lowest = 1016;
  int highest = 26;
  bool any = false;
  {
    const std::unique_ptr<ByteSource> first = open();
    std::string error = walk(*first, frames, [&](int, uint64_t, uint64_t, int period, int) {
      lowest = std::min(lowest, period);
      highest = std::max(highest, period);
      any = true;
    });
    if (!error.empty()) {
      return error;
    }
  }
  if (!any) {
    lowest = 26;
    highest = 1016;
  }
  const double plot_width = kWidth - kLeft - kRight;
  const double plot_height = kHeight - kTop - kBottom;
  const double span = std::max<double>(frames, 1);
  const double log_low = std::log(lowest + 1.0);
  const double log_high = std::log(highest + 1.0);
  const double log_span = std::max(log_high - log_low, 0.1);
  const auto x_of = [&](uint64_t frame) { return kLeft + static_cast<double>(frame) / span * plot_width; };
  // A smaller period is a higher note: it goes higher on the picture.
  const auto y_of = [&](int period) {
    return kTop + (std::log(period + 1.0) - log_low) / log_span * (plot_height - kBarHeight);
  };

  char text[256];
  std::snprintf(
      text, sizeof text,
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
      "font-family=\"sans-serif\" font-size=\"12\">\n",
      kWidth, kHeight, kWidth, kHeight);
  svg << text;
  svg << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  std::snprintf(
      text, sizeof text,
      "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#fafafa\" stroke=\"#bbbbbb\"/>\n",
      kLeft, kTop, plot_width, plot_height);
  svg << text;

  // Time axis: a tick every 1, 2, 5, 10, 15, 30 or 60 seconds, at most 20.
  const double seconds = static_cast<double>(frames) / 60.0;
  int step = 60;
  for (const int candidate : {1, 2, 5, 10, 15, 30, 60}) {
    if (seconds / candidate <= 20) {
      step = candidate;
      break;
    }
  }
  while (seconds / step > 20) {
    step *= 2;
  }
  for (int whole = 0; whole <= seconds; whole += step) {
    const double x = x_of(static_cast<uint64_t>(whole) * 60);
    std::snprintf(text, sizeof text,
                  "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>"
                  "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%d:%02d</text>\n",
                  x, kTop, x, kTop + plot_height, x, kTop + plot_height + 18, whole / 60, whole % 60);
    svg << text;
  }
  // A line every octave: each halves the period.
  for (int period = lowest; period <= highest; period = (period + 1) * 2 - 1) {
    const double y = y_of(period) + kBarHeight / 2;
    std::snprintf(
        text, sizeof text,
        "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e4e4e4\" stroke-dasharray=\"4 4\"/>"
        "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" fill=\"#888888\">%d</text>\n",
        kLeft, y, kLeft + plot_width, y, kLeft - 6, y + 4, period);
    svg << text;
  }
  std::snprintf(text, sizeof text,
                "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">time (%s in all)</text>\n",
                kLeft + plot_width / 2, kHeight - 10, duration(frames).c_str());
  svg << text;
  std::snprintf(
      text, sizeof text,
      "<text transform=\"translate(20 %.1f) rotate(-90)\" text-anchor=\"middle\">pitch: higher notes "
      "higher (period, a line an octave)</text>\n",
      kTop + plot_height / 2);
  svg << text;
  for (int c = 1; c <= kConvertedChannels; ++c) {
    const double x = kLeft + (c - 1) * 110;
    std::snprintf(text, sizeof text,
                  "<rect x=\"%.1f\" y=\"18\" width=\"14\" height=\"14\" fill=\"%s\"/>"
                  "<text x=\"%.1f\" y=\"30\">channel %d</text>\n",
                  x, kColours[c], x + 20, c);
    svg << text;
  }
  svg << "<text x=\"" << kLeft + 5 * 110 + 10
      << "\" y=\"30\" fill=\"#666666\">bar: key on to key off; the fainter, the quieter</text>\n";

  const std::unique_ptr<ByteSource> second = open();
  std::string error = walk(*second, frames, [&](int c, uint64_t from, uint64_t to, int period, int level) {
    const double opacity = 0.15 + 0.85 * std::clamp(level, 0, 31) / 31.0;
    std::snprintf(
        text, sizeof text,
        "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\" fill-opacity=\"%.2f\"/>\n",
        x_of(from), y_of(period), std::max(x_of(to) - x_of(from), 0.5), kBarHeight, kColours[c], opacity);
    svg << text;
  });
  svg << "</svg>\n";
  return error;
}

}  // namespace convrt::dump
