#include "dump/stream_picture.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "convert/converter_state.h"
#include "format/event_codes.h"
#include "support/fixtures.h"
#include "support/memory_bytes.h"

namespace convrt::dump {
namespace {

/// The note bars of a picture, "x+width colour opacity" each, in order.
std::string bars(const std::string& svg) {
  static const std::regex bar(
      "<rect x=\"([0-9.]+)\" y=\"[0-9.]+\" width=\"([0-9.]+)\" height=\"5.0\" fill=\"(#[0-9a-f]+)\" "
      "fill-opacity=\"([0-9.]+)\"/>");
  std::string out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator(); ++it) {
    out += (out.empty() ? "" : "; ") + (*it)[1].str() + "+" + (*it)[2].str() + " " + (*it)[3].str() + " " +
           (*it)[4].str();
  }
  return out;
}

/// The labels of the time axis.
std::vector<std::string> ticks(const std::string& svg) {
  static const std::regex tick("stroke=\"#dddddd\"/><text [^>]*>([0-9:]+)</text>");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tick); it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[1].str());
  }
  return out;
}

struct Note {
  int channel;
  uint64_t from;
  uint64_t to;
  int period;
  int level;
};

std::string picture(const std::vector<Note>& notes, uint64_t frames) {
  StreamPicture picture;
  for (const Note& n : notes) {
    picture.add_note(n.channel, n.from, n.to, n.period, n.level);
  }
  std::ostringstream svg;
  picture.write(frames, svg);
  return svg.str();
}

constexpr uint64_t k2To37 = uint64_t{1} << 37;

TEST(StreamPicture, WhatFallsWithinAPixelIsMerged) {
  struct Case {
    const char* what;
    std::vector<Note> notes;
    uint64_t frames;
    const char* bars;
  };
  const Case cases[] = {
      {"frame by frame, as read", {{1, 0, 3, 725, 28}}, 35, "80.00+111.43 #e6194b 0.92"},
      {"a note split at a key-on stays one bar",
       {{2, 0, 5, 300, 31}, {2, 5, 10, 300, 31}},
       10,
       "80.00+1300.00 #3cb44b 1.00"},
      {"another level is another bar",
       {{2, 0, 5, 300, 31}, {2, 5, 10, 300, 0}},
       10,
       "80.00+650.00 #3cb44b 1.00; 730.00+650.00 #3cb44b 0.15"},
      {"the longest note of a column is drawn",
       {{1, 0, 2, 400, 10}, {1, 2, 3, 500, 31}, {1, 16, 19, 500, 31}},
       13'000,
       "80.00+0.80 #e6194b 0.42; 81.60+0.80 #e6194b 1.00"},
      {"the same note adds up over a column",
       {{1, 0, 2, 400, 31}, {1, 2, 5, 500, 31}, {1, 5, 7, 400, 31}},
       13'000,
       "80.00+0.80 #e6194b 1.00"},
      {"channels apart",
       {{1, 0, 1, 400, 31}, {5, 0, 1, 400, 31}},
       1,
       "80.00+1300.00 #e6194b 1.00; 80.00+1300.00 #911eb4 1.00"},
      {"a note through 2^37 frames",
       {{3, k2To37 / 2, k2To37, 600, 31}},
       k2To37 + 5,
       "730.00+650.00 #4363d8 1.00"},
      {"a note to the last frame a count can hold",
       {{4, 0, UINT64_MAX, 600, 31}},
       UINT64_MAX,
       "80.00+1300.00 #f58231 1.00"},
      {"a note past the stream's end widens it", {{3, 0, 100, 600, 31}}, 50, "80.00+1300.00 #4363d8 1.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bars(picture(c.notes, c.frames)), c.bars) << c.what;
  }
}

TEST(StreamPicture, TimeAxisOfAnyLength) {
  struct Case {
    uint64_t frames;
    size_t ticks;
    const char* last;
  };
  const Case cases[] = {
      {0, 1, "0:00"},
      {59 * 60, 12, "0:55"},
      {3600 * 60, 13, "1:00:00"},
      {k2To37, 13, "589824:00:00"},  // ticks every 49152 hours
      {k2To37 * 1024, 13, "603979776:00:00"},
      {UINT64_MAX, 13, "79164837199872:00:00"},
  };
  for (const Case& c : cases) {
    const std::string svg = picture({{1, 0, c.frames / 3, 700, 20}}, c.frames);
    const std::vector<std::string> labels = ticks(svg);
    ASSERT_EQ(labels.size(), c.ticks) << c.frames;
    EXPECT_EQ(labels.front(), c.frames >= 3600 * 60 ? "0:00:00" : "0:00");
    EXPECT_EQ(labels.back(), c.last) << c.frames;
    EXPECT_LE(svg.size(), kMaxPictureBytes);
  }
}

TEST(StreamPicture, NeverLargerThanItsBound) {
  // Every channel's every column holds another note than its neighbours, at
  // every octave, on a stream too long for any bar to join the next.
  std::vector<Note> notes;
  const uint64_t per_column = k2To37 / StreamPicture::kColumns;
  for (int c = 1; c <= format::kConvertedChannels; ++c) {
    for (uint64_t column = 0; column < StreamPicture::kColumns; ++column) {
      notes.push_back({c, column * per_column, (column + 1) * per_column, column % 2 == 0 ? 1 : 1023,
                       static_cast<int>(column % 32)});
    }
  }
  const std::string svg = picture(notes, k2To37);
  const std::string drawn = bars(svg);
  EXPECT_EQ(static_cast<size_t>(std::count(drawn.begin(), drawn.end(), ';')) + 1,
            format::kConvertedChannels * 1300U);
  EXPECT_LE(svg.size(), kMaxPictureBytes);
  EXPECT_GT(svg.size(), kMaxPictureBytes / 4);  // the bound is not far off
}

TEST(StreamPicture, DrawsAStreamReadOnceOrGivesItsFault) {
  struct Case {
    const char* bytes;
    const char* bars_or_fault;
  };
  const Case cases[] = {
      {"0000000000 20 82D5 001C 1420 1908 41 22 40 3F", "80.00+111.43 #e6194b 0.92"},
      {"0000000000 20 82D5 001C 41 3F3F 20 0003", "80.00+1279.69 #e6194b 0.92; 1359.69+20.31 #e6194b 0.23"},
      {"0000000000", ""},
      {"", "the stream ends inside its five-byte preamble at offset 0"},
      {"0000000000 20 82D5 41 3F 1E", "code byte 30 never occurs at offset 10"},
      {"0000000000 20 82", "the stream ends before the operand of code byte 130 at offset 6"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = testing::hex(c.bytes);
    MemorySource source(bytes, 3);
    std::ostringstream svg;
    const std::string fault = draw_stream(source, svg);
    EXPECT_EQ(fault.empty() ? bars(svg.str()) : fault, c.bars_or_fault) << c.bytes;
    EXPECT_EQ(svg.str().empty(), !fault.empty()) << c.bytes;
  }
}

TEST(StreamPicture, DenseStreamOfMillionsOfEvents) {
  // Every frame moves all five channels to a new period and switches them on
  // or off: 4 million events in 400000 frames.
  constexpr int kFrames = 400'000;
  std::vector<uint8_t> stream(format::kPreambleSize, 0);
  for (int f = 0; f < kFrames; ++f) {
    stream.push_back(format::kFrameMarker);
    for (int c = 1; c <= format::kConvertedChannels; ++c) {
      const int period = 40 + (f * 37 + c * 101) % 980;
      stream.push_back(format::period_code(c, period));
      stream.push_back(operand(format::EventKind::kPeriod, period));
      stream.push_back(format::key_code(c, 1 - f % 2));
    }
  }
  MemorySource source(stream);
  std::ostringstream svg;
  EXPECT_EQ(draw_stream(source, svg), "");
  const std::string drawn = bars(svg.str());
  EXPECT_GT(std::count(drawn.begin(), drawn.end(), ';'), 4 * 1300);
  EXPECT_LE(svg.str().size(), kMaxPictureBytes);
}

}  // namespace
}  // namespace convrt::dump
