/*
 * Checks drawn pictures by reading the SVG text back: regular expressions pull bars, time ticks,
 * note labels and row geometry out of the markup, and the tests compare them with values worked
 * out by hand. Tests that start from notes mainly go through picture(), which feeds a
 * StreamPicture, sets the end, writes, and checks the result is well-formed XML; those that start
 * from bytes call draw_stream(). The patterns copy the writer's attribute order, number format and
 * colours, so a change of markup must be matched here, or the helpers simply find nothing.
 */
#include "dump/stream_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <utility>

#include "convert/converter_state.h"
#include "dump/pitch.h"
#include "format/event_codes.h"
#include "support/fixtures.h"
#include "support/memory_bytes.h"
#include "support/png_image.h"

namespace convrt::dump {
namespace {

/// The bars of a picture, "x+width colour strength" each, in order; the
/// strength is the opacity, "outline" or "lane".
std::string bars(const std::string& svg) {
  // Matched against a whole line, so a group and a bar must each stand on a line of their own.
  // Filled bars take their colour from the group; in a group with fill "none" each outline brings
  // its own stroke colour.
  static const std::regex group("<g fill=\"(#[0-9a-f]+|none)\"( stroke-width=\"[0-9.]+\")?>");
  // Capture 1 is x, 2 the width, 4 the opacity and 5 the stroke colour; 3 only wraps the optional
  // attribute. At most one of 4 and 5 matches, and a rectangle with neither counts as a lane.
  static const std::regex bar(
      "<rect x=\"([0-9.]+)\" y=\"[0-9.]+\" width=\"([0-9.]+)\" height=\"[0-9.]+\"( "
      "fill-opacity=\"([0-9.]+)\"| stroke=\"(#[0-9a-f]+)\")?/>");
  std::string out;
  // Doubles as the "inside a group" flag: while it is empty, rectangles such as the plot's
  // background are passed over.
  std::string colour;
  std::istringstream lines(svg);
  std::smatch m;
  for (std::string text; std::getline(lines, text);) {
    if (std::regex_match(text, m, group)) {
      colour = m[1];
    } else if (!colour.empty() && std::regex_match(text, m, bar)) {
      const std::string strength = m[4].matched ? m[4].str() : m[5].matched ? "outline" : "lane";
      out += (out.empty() ? "" : "; ") + m[1].str() + "+" + m[2].str() + " " +
             (m[5].matched ? m[5].str() : colour) + " " + strength;
    } else if (text == "</g>") {
      // Without this, plain rectangles written after a group would be taken for lane bars in the
      // last group's colour.
      colour.clear();
    }
  }
  return out;
}

// Bars are joined by "; " and hold no other semicolon, so three bars give two semicolons, plus
// one. The empty string is handled apart, as it would otherwise count as one bar.
size_t count_bars(const std::string& svg) {
  const std::string drawn = bars(svg);
  return drawn.empty() ? 0 : static_cast<size_t>(std::count(drawn.begin(), drawn.end(), ';')) + 1;
}

/// The labels of the time axis.
std::vector<std::string> ticks(const std::string& svg) {
  // Tied to the grid line written just before the label, which keeps the title, legends and note
  // names out.
  static const std::regex tick("stroke=\"#dddddd\"/><text [^>]*>([0-9:.]+)</text>");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tick); it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[1].str());
  }
  return out;
}

/// The note labels of the pitch axis, lowest first.
std::vector<std::string> note_labels(const std::string& svg) {
  // The octave may be negative, and right alignment with a note's name as the whole text tells
  // these labels from others.
  static const std::regex label(
      "text-anchor=\"end\" font-size=\"[0-9.]+\" fill=\"#[0-9a-f]+\">([A-G]#?-?[0-9]+)</text>");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[1].str());
  }
  return out;
}

/// A note's number from its name: "A4" is 69.
int note_number_of(const std::string& name) {
  // A letter's position is its semitone above C: C 0, D 2, E 4, F 5, G 7, A 9, B 11. The spaces
  // stand where the sharps fall.
  static const std::string kSteps = "C D EF G A B";
  const int step = static_cast<int>(kSteps.find(name[0])) + (name[1] == '#' ? 1 : 0);
  // The octave's digits start after the sharp, if there is one. "A4" gives 9 + 12 * 5 = 69, "G#8"
  // gives 7 + 1 + 12 * 9 = 116.
  return step + 12 * (std::stoi(name.substr(name[1] == '#' ? 2 : 1)) + 1);
}

/// The lowest and the highest note that has a row: the rows fill the plot's
/// frame, and the labels tell where two of them are.
std::pair<int, int> row_range(const std::string& svg) {
  static const std::regex frame(
      "<rect x=\"60.0\" y=\"([0-9.]+)\" width=\"[0-9.]+\" height=\"([0-9.]+)\" "
      "fill=\"#fcfcfc\"");
  static const std::regex label(
      "y=\"([0-9.]+)\" text-anchor=\"end\" font-size=\"([0-9.]+)\" "
      "fill=\"#[0-9a-f]+\">([A-G]#?-?[0-9]+)</text>");
  std::smatch m;
  EXPECT_TRUE(std::regex_search(svg, m, frame));
  const double top = std::stod(m[1]);
  const double bottom = top + std::stod(m[2]);
  std::vector<std::pair<double, int>> labels;  // the middle of a row, and its note
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it) {
    // A text's y is its baseline; three tenths of the font size above it is taken as the row's
    // middle.
    labels.emplace_back(std::stod((*it)[1]) - 0.3 * std::stod((*it)[2]), note_number_of((*it)[3]));
  }
  // The height of a row comes from the distance between two labels, so one is not enough. The
  // equal pair returned also stops a caller that asserts lowest < highest.
  if (labels.size() < 2) {
    ADD_FAILURE() << "fewer than two note labels";
    return {0, 0};
  }
  // Labels run from the lowest note up while y grows downwards, so both differences are negative
  // and the row height comes out positive.
  const double row =
      (labels.back().first - labels.front().first) / (labels.front().second - labels.back().second);
  const auto [y, note] = labels.front();
  // The label marks a row's middle, hence the half rows. With rows of 20 pixels in a frame from 0
  // to 240 and note 60 centred at 230, the lowest is 60 - 10 / 20 + 0.5 = 60 and the highest 60 +
  // 230 / 20 - 0.5 = 71.
  return {static_cast<int>(std::lround(note - (bottom - y) / row + 0.5)),
          static_cast<int>(std::lround(note + (y - top) / row - 0.5))};
}

/// Every picture drawn here is well-formed XML.
void expect_well_formed(const std::string& svg) { EXPECT_EQ(testing::xml_fault(svg), std::nullopt); }

std::string picture(const std::vector<Note>& notes, uint64_t frames, const PictureOptions& options = {}) {
  StreamPicture picture(options);
  for (const Note& n : notes) {
    picture.add_note(n);
  }
  // Only ever raises the end, so notes that run beyond `frames` still widen the picture.
  picture.last(frames);
  std::ostringstream svg;
  picture.write(PictureTitle{"song.bin", {}}, svg);
  expect_well_formed(svg.str());
  return svg.str();
}

// Well beyond 32 bits, so a frame count narrowed on the way would show. At 60 frames a second it
// is some 636,000 hours.
constexpr uint64_t k2To37 = uint64_t{1} << 37;

// Widths are shares of 1324 pixels: 3 of 35 frames give 113.49. The strengths expected fit a line
// from 0.20 at level 16 to 1.00 at level 31, so level 28 gives 0.2 + 0.8 * 12 / 15 = 0.84. For
// 13000 frames, columns of 4 would reach only 10592, so they cover 8; a pixel covers 9.82 frames,
// which makes a column 0.81 pixels wide and starts column 2 at 60 + 16 / 9.82 = 61.63.
TEST(StreamPicture, WhatFallsWithinAPixelIsMerged) {
  struct Case {
    const char* what;
    std::vector<Note> notes;
    uint64_t frames;
    const char* bars;
  };
  // The plot is 1324 pixels wide from x = 60; a row holds 2648 columns.
  const Case cases[] = {
      {"frame by frame, as read", {{1, 0, 3, 725, 28}}, 35, "60.00+113.49 #e6194b 0.84"},
      {"a note split at a key-on stays one bar",
       {{2, 0, 5, 300, 31}, {2, 5, 10, 300, 31}},
       10,
       "60.00+1324.00 #3cb44b 1.00"},
      {"another level is another bar; level 0 an outline",
       {{2, 0, 5, 300, 31}, {2, 5, 10, 300, 0}},
       10,
       "60.00+662.00 #3cb44b 1.00; 722.00+662.00 #3cb44b outline"},
      {"levels of 16 and below are drawn alike, the faintest",
       {{2, 0, 5, 300, 16}, {2, 5, 10, 300, 3}},
       10,
       "60.00+662.00 #3cb44b 0.20; 722.00+662.00 #3cb44b 0.20"},
      // 13000 frames: 8 a column; columns 0 and 2 fall in pixels 0 and 1.
      {"the longest note of a column is drawn",
       {{1, 0, 2, 400, 10}, {1, 2, 3, 500, 31}, {1, 16, 19, 500, 31}},
       13'000,
       "60.00+0.81 #e6194b 0.20; 61.63+0.81 #e6194b 1.00"},
      {"the same note adds up over a column",
       {{1, 0, 2, 400, 31}, {1, 2, 5, 500, 31}, {1, 5, 7, 400, 31}},
       13'000,
       "60.00+0.81 #e6194b 1.00"},
      {"channels apart",
       {{1, 0, 1, 400, 31}, {5, 0, 1, 400, 31}},
       1,
       "60.00+1324.00 #e6194b 1.00; 60.00+1324.00 #911eb4 1.00"},
      {"a note through 2^37 frames",
       {{3, k2To37 / 2, k2To37, 600, 31}},
       k2To37 + 5,
       "722.00+662.00 #4363d8 1.00"},
      {"a note to the last frame a count can hold",
       {{4, 0, UINT64_MAX, 600, 31}},
       UINT64_MAX,
       "60.00+1324.00 #f58231 1.00"},
      {"a note past the stream's end widens it", {{3, 0, 100, 600, 31}}, 50, "60.00+1324.00 #4363d8 1.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bars(picture(c.notes, c.frames)), c.bars) << c.what;
  }
}

// The range is never narrower than twelve rows: a lone A4 (69) gets 64 to 75, and a picture
// without notes gets 60 to 71.
TEST(StreamPicture, RowsOfNotesSpanWhatSounds) {
  struct Case {
    std::vector<Note> notes;
    const char* lowest;
    const char* highest;
  };
  const Case cases[] = {
      {{{1, 0, 10, 26, 31}, {2, 0, 10, 1016, 31}}, "F3", "G#8"},  // what the frame step can make
      {{{1, 0, 10, 412, 31}}, "E4", "D#5"},                       // a lone A4 gets an octave around it
      {{}, "C4", "B4"},
      {{{1, 0, 10, 1, 31}, {1, 10, 20, 1023, 31}}, "F3", "F12"},  // any period a stream may hold
  };
  for (const Case& c : cases) {
    const auto [lowest, highest] = row_range(picture(c.notes, 20));
    EXPECT_EQ(lowest, note_number_of(c.lowest)) << c.lowest;
    EXPECT_EQ(highest, note_number_of(c.highest)) << c.highest;
  }
}

TEST(StreamPicture, EveryRowIsNamedWithinAnOctaveAndLanesTakeAQuarterAtMost) {
  const std::vector<std::vector<Note>> songs = {
      {{1, 0, 10, 1, 31}, {2, 0, 10, 1023, 31}},  // the widest range a stream can hold
      {{1, 0, 10, 26, 31}, {2, 0, 10, 1016, 31}},
      {{1, 0, 10, 412, 31}},  // an octave
      {{1, 0, 10, 100, 31}, {2, 0, 10, 400, 31}},
  };
  // Takes in the least and greatest width and height, and very tall and very flat canvases, where
  // room for labels and lanes is tightest.
  const std::pair<int, int> sizes[] = {{200, 200}, {200, 10'000}, {1400, 640}, {20'000, 200},
                                       {300, 450}, {699, 399},    {700, 400},  {1400, 201}};
  for (const auto& [width, height] : sizes) {
    for (const bool lanes : {false, true}) {
      for (const std::vector<Note>& notes : songs) {
        // The leading :: reaches GoogleTest; a plain testing:: in this namespace finds the
        // project's own helpers, such as xml_fault().
        SCOPED_TRACE(::testing::Message() << width << " x " << height << (lanes ? " with lanes, " : ", ")
                                          << notes.size() << " notes from period " << notes[0].period);
        PictureOptions options;
        options.width = width;
        options.height = height;
        options.lanes = lanes;
        const std::string svg = picture(notes, 10, options);
        std::vector<int> named;
        for (const std::string& label : note_labels(svg)) {
          named.push_back(note_number_of(label));
        }
        const auto [lowest, highest] = row_range(svg);
        // Stops here when row_range() had too few labels to measure by.
        ASSERT_LT(lowest, highest);
        for (const int label : named) {
          EXPECT_TRUE(label >= lowest && label <= highest) << "a label of no row: " << label;
        }
        for (int note = lowest; note <= highest; ++note) {
          // Stays this large when no label was found, so the check below then fails for each row.
          int nearest = INT32_MAX;
          for (const int label : named) {
            nearest = std::min(nearest, std::abs(label - note));
          }
          EXPECT_LE(nearest, 12) << "note " << note;
        }
        static const std::regex lane(
            "<rect x=\"60.0\" y=\"([0-9.]+)\" width=\"[0-9.]+\" height=\"([0-9.]+)\" "
            "fill=\"#f0f0f0\"/>");
        std::vector<std::pair<double, double>> drawn;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), lane); it != std::sregex_iterator();
             ++it) {
          drawn.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
        }
        // Has to be an ASSERT: back() and front() below need a lane to be there.
        ASSERT_EQ(drawn.size(), lanes ? 4U : 0U);
        if (lanes) {
          // Measured from the top of the first lane to the bottom of the last, so the gaps between
          // them count too.
          EXPECT_LE(drawn.back().first + drawn.back().second - drawn.front().first, height / 4.0);
        }
      }
    }
  }
}

// The three B3 notes follow one another without overlap. Sounding together they would share the
// row, and their middles would move off its centre.
TEST(StreamPicture, TheSameNoteLinesUpInEveryChannel) {
  // Periods 723 to 727 all name B3; each bar's middle is the B3 label's row.
  const std::string svg =
      picture({{1, 0, 3, 723, 31}, {3, 3, 6, 727, 31}, {5, 6, 10, 725, 31}, {2, 0, 10, 412, 31}}, 10);
  static const std::regex label(
      "y=\"([0-9.]+)\" text-anchor=\"end\" font-size=\"11\" fill=\"#[0-9a-f]+\">B3</text>");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, label));
  const double row = std::stod(m[1]) - 0.3 * 11;
  static const std::regex bar(
      "<rect x=\"[0-9.]+\" y=\"([0-9.]+)\" width=\"[0-9.]+\" height=\"([0-9.]+)\" fill-opacity");
  // Filled in the order drawn, which is by channel and not by time of adding: index 1 is channel
  // 2's A4, although that note was added last.
  std::vector<double> middles;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator(); ++it) {
    middles.push_back(std::stod((*it)[1]) + std::stod((*it)[2]) / 2);
  }
  ASSERT_EQ(middles.size(), 4U);
  // Coordinates are written with few decimals, so the middles agree only to within rounding.
  EXPECT_NEAR(middles[0], row, 0.02);
  EXPECT_NEAR(middles[2], row, 0.02);
  EXPECT_NEAR(middles[3], row, 0.02);
  EXPECT_LT(middles[1], row - 20);  // A4 sits well above
}

// The label format follows the length: tenths below a second, minutes and seconds for 59 seconds,
// hours from an hour on. 59 seconds with a tick every 5 give 0 to 55, twelve labels; an hour with
// one every 5 minutes gives thirteen, as the tick at the very end counts.
TEST(StreamPicture, TimeAxisOfAnyLength) {
  struct Case {
    uint64_t frames;
    size_t ticks;
    const char* last;
  };
  const Case cases[] = {
      {1, 1, "0:00.0"},
      {59 * 60, 12, "0:55"},
      {3600 * 60, 13, "1:00:00"},
      // Labels as long as these are fewer, each still wider than its text.
      {k2To37, 7, "589824:00:00"},  // ticks every 98304 hours
      {k2To37 * 1024, 7, "603979776:00:00"},
      {UINT64_MAX, 7, "79164837199872:00:00"},
  };
  for (const Case& c : cases) {
    // The + 1 keeps the note at least one frame long when there is only one frame, and the sum
    // still fits at UINT64_MAX.
    const std::string svg = picture({{1, 0, c.frames / 3 + 1, 700, 20}}, c.frames);
    const std::vector<std::string> labels = ticks(svg);
    // Must stop the test on a mismatch, since front() and back() need a label.
    ASSERT_EQ(labels.size(), c.ticks) << c.frames;
    EXPECT_EQ(labels.front(), c.frames >= 3600 * 60 ? "0:00:00" : c.frames < 60 ? "0:00.0" : "0:00");
    EXPECT_EQ(labels.back(), c.last) << c.frames;
    EXPECT_LE(svg.size(), kMaxPictureBytes);
  }
}

TEST(StreamPicture, AWindowDrawsItsPartAtFullDetail) {
  // A note every frame, alternating between two pitches, over ten minutes.
  std::vector<Note> notes;
  for (uint64_t f = 0; f < 36'000; ++f) {
    notes.push_back({1, f, f + 1, f % 2 == 0 ? 400 : 500, 31});
  }
  notes.push_back({2, 600, 36'000, 100, 31});  // crosses both edges of the window
  PictureOptions options;
  options.from = 600;
  options.to = 1200;
  const std::string svg = picture(notes, 36'000, options);
  // Every frame of the window is a bar of its own, about 2.2 pixels wide.
  const std::string drawn = bars(svg);
  // 600 single-frame bars of channel 1, each 1324 / 600 = 2.21 pixels wide, and one bar of channel
  // 2 across the whole window.
  EXPECT_EQ(count_bars(svg), 601U);
  EXPECT_EQ(drawn.substr(0, 25), "60.00+2.21 #e6194b 1.00; ");
  EXPECT_NE(drawn.find("; 60.00+1324.00 #3cb44b 1.00"), std::string::npos) << "cut at both edges";
  const std::vector<std::string> labels = ticks(svg);
  EXPECT_EQ(labels.front(), "0:10.0");  // every half second
  EXPECT_EQ(labels.back(), "0:20.0");
  EXPECT_NE(svg.find("0:10.00 to 0:20.00 of 10:00.00, 36000 frames"), std::string::npos);
  // Only the window's notes set the rows: channel 2's high note (A6) sounds
  // in this window, not in the first ten seconds.
  EXPECT_EQ(note_labels(svg).back(), "A6");
  // Frames 0 to 300 end before channel 2's note starts at 600, so the rows must shrink back to
  // channel 1's two pitches.
  options.to = 300;
  options.from = 0;
  const std::vector<std::string> early = note_labels(picture(notes, 36'000, options));
  EXPECT_EQ(early.back(), "D5");
}

TEST(StreamPicture, AWindowPastTheEndDrawsNothing) {
  PictureOptions options;
  // The first value is the end itself, which is already outside as frames count from 0; the last
  // would overflow if anything were added to it.
  for (const uint64_t from : {uint64_t{50}, uint64_t{51}, UINT64_MAX}) {
    options.from = from;
    StreamPicture picture(options);
    picture.add_note({1, 0, 50, 400, 31});
    picture.last(50);
    std::ostringstream svg;
    try {
      picture.write(PictureTitle{"song.bin", {}}, svg);
      ADD_FAILURE() << "drawn from " << from;
    } catch (const EmptyWindow& window) {
      EXPECT_EQ(window.from, from);
      EXPECT_EQ(window.frames, 50U);
    }
    // The window has to be checked before the first byte is written, or a caller would be left
    // with half a picture.
    EXPECT_EQ(svg.str(), "");
  }
  // The last valid start. An end far beyond the stream is cut to frame 50, so the window's single
  // frame fills the plot's full width.
  options.from = 49;
  options.to = UINT64_MAX;
  EXPECT_EQ(bars(picture({{1, 0, 50, 400, 31}}, 50, options)), "60.00+1324.00 #e6194b 1.00");
}

TEST(StreamPicture, NeverLargerThanItsBound) {
  // Every channel's and lane's every column holds another note than its
  // neighbours, at either end of the periods and every level, on a stream too
  // long for any bar to join the next; at the smallest and largest sizes.
  for (const auto& [width, height] : {std::pair{1400, 640}, std::pair{200, 200}, std::pair{20'000, 10'000}}) {
    PictureOptions options;
    options.width = width;
    options.height = height;
    options.lanes = true;
    StreamPicture picture(options);
    const uint64_t columns = picture.columns();
    // Rounded down, so the last note ends at or before frame 2^37 and last() sets the end.
    const uint64_t per_column = k2To37 / columns;
    for (int c = 1; c <= format::kConvertedChannels; ++c) {
      for (uint64_t column = 0; column < columns; ++column) {
        // Alternating between the two extreme periods keeps neighbours from joining into one bar,
        // the worst case for size.
        picture.add_note({c, column * per_column, (column + 1) * per_column, column % 2 == 0 ? 1 : 1023,
                          static_cast<int>(column % 32)});
      }
    }
    for (int lane = 0; lane < kLanes; ++lane) {
      for (uint64_t column = 0; column < columns; column += 4) {  // a pixel on, a pixel off
        picture.add_lane(static_cast<Lane>(lane), column * per_column, (column + 1) * per_column);
      }
    }
    picture.last(k2To37);
    std::ostringstream out;
    // Each of these characters grows when escaped, "&" to five bytes and a quote to six, so the
    // title presses on the bound as well.
    picture.write(PictureTitle{std::string(500, '&'), {std::string(300, '"'), "x"}}, out);
    const std::string svg = out.str();
    expect_well_formed(svg);
    const size_t drawn = count_bars(svg);
    EXPECT_LE(drawn, 20'000U) << width;
    EXPECT_LE(svg.size(), kMaxPictureBytes) << width;
    if (width == 1400) {
      // Five channels change note at each of 1324 pixels; four lanes are on in every other one,
      // 662 times.
      EXPECT_EQ(drawn, 5 * 1324U + 4 * 662U) << "the default size draws every pixel column";
    }
    if (width == 20'000) {
      // A bar per pixel for five channels would come to nearly 100,000 here, about 21 bytes each
      // within the bound, so wider cells must be used. This checks that they are not made far
      // wider than needed.
      EXPECT_GT(svg.size(), kMaxPictureBytes / 2) << "the bound is not far off";
    }
  }
}

// The empty tag disappears together with its separator, 80 characters are cut to 59 and an
// ellipsis, and bytes that are no valid text appear as hexadecimal escapes.
TEST(StreamPicture, TitleIsEscapedAndCut) {
  PictureOptions options;
  StreamPicture picture(options);
  picture.last(60);
  std::ostringstream svg;
  picture.write(PictureTitle{"a<b>&c.vgm", {"Song \"1\"", "", std::string(80, 'x'), "\x01\xff"}}, svg);
  const std::string text = svg.str();
  expect_well_formed(text);
  EXPECT_NE(text.find(">a&lt;b&gt;&amp;c.vgm \u00b7 Song &quot;1&quot; \u00b7 " + std::string(59, 'x') +
                      "\u2026 \u00b7 \\x01\\xFF</text>"),
            std::string::npos)
      << text.substr(0, 2000);
}

TEST(StreamPicture, WhatXmlForbidsIsShownAsText) {
  if (!testing::have_xml_checker()) {
    GTEST_SKIP() << "neither xmllint (Debian: libxml2-utils) nor rsvg-convert is on the PATH: no picture's "
                    "XML is checked";
  }
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"a\xef\xbf\xbe", "a\\uFFFE"},                                       // U+FFFE
      {"\xef\xbf\xbf", "\\uFFFF"},                                         // U+FFFF
      {"\x01\x1f\x7f", "\\x01\\x1F\\x7F"},                                 // controls
      {"\t\n\r", "\\x09\\x0A\\x0D"},                                       // allowed, but not on one line
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                                 // a lone surrogate
      {"\xef\xbf", "\\xEF\\xBF"},                                          // cut short
      {"\xef\xbf\xbd \xf4\x8f\xbf\xbf", "\xef\xbf\xbd \xf4\x8f\xbf\xbf"},  // U+FFFD and U+10FFFF are allowed
  };
  for (const Case& c : cases) {
    // Name and tags must get the same treatment. A name directly follows the tag's ">", whereas a
    // title tag follows the name and a separator.
    for (const bool as_name : {true, false}) {
      StreamPicture picture(PictureOptions{});
      picture.last(60);
      std::ostringstream svg;
      picture.write(as_name ? PictureTitle{c.text, {}} : PictureTitle{"s.vgm", {c.text}}, svg);
      expect_well_formed(svg.str());
      EXPECT_NE(svg.str().find(std::string(as_name ? ">" : "s.vgm \u00b7 ") + c.shown + "</text>"),
                std::string::npos)
          << c.shown;
    }
  }
}

TEST(StreamPicture, DrawsAStreamReadOnceOrGivesItsFault) {
  struct Case {
    const char* bytes;
    const char* bars_or_fault;
  };
  // Frame 34 of 66 lies at 60 + 34 * 1324 / 66 = 742.06. Struck there, the new bar makes the one
  // before stop at 741, 681 pixels wide; a mere change of level lets it run the full 682.06. A
  // stream holding just its preamble is no fault: it gives a picture without bars.
  const Case cases[] = {
      {"0000000000 20 82D5 001C 1420 1908 41 22 40 3F", "60.00+113.49 #e6194b 0.84"},
      {"0000000000 20 82D5 001C 41 3F3F 20 0003", "60.00+1303.31 #e6194b 0.84; 1363.31+20.69 #e6194b 0.20"},
      {"0000000000 20 82D5 0000 41 22", "60.00+1324.00 #e6194b outline"},
      // Keyed on again at frame 34 of 66 (x 742.06): the bar before ends at
      // 741, leaving the pixel from 741 to 742 clear.
      {"0000000000 20 82D5 001F 41 3F 22 41 3F", "60.00+681.00 #e6194b 1.00; 742.06+641.94 #e6194b 1.00"},
      // A change of level is no strike: the bars touch.
      {"0000000000 20 82D5 001F 41 3F 22 001C 3F", "60.00+682.06 #e6194b 1.00; 742.06+641.94 #e6194b 0.84"},
      {"0000000000", ""},
      {"", "the stream ends inside its five-byte preamble at offset 0"},
      {"0000000000 20 82D5 41 3F 1E", "code byte 30 never occurs at offset 10"},
      {"0000000000 20 82", "the stream ends before the operand of code byte 130 at offset 6"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = testing::hex(c.bytes);
    MemorySource source(bytes, 3);
    std::ostringstream svg;
    std::string fault;
    try {
      draw_stream(source, PictureOptions{}, PictureTitle{"s", {}}, svg);
    } catch (const MalformedStream& error) {
      fault = error.what();
    }
    // One column of the table serves both outcomes: the bars when the stream was read, the message
    // when it was not.
    EXPECT_EQ(fault.empty() ? bars(svg.str()) : fault, c.bars_or_fault) << c.bytes;
    // Output and fault exclude each other: a malformed stream must leave nothing written, even
    // when valid events came before the fault.
    EXPECT_EQ(svg.str().empty(), !fault.empty()) << c.bytes;
    if (fault.empty()) {
      expect_well_formed(svg.str());
    }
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
      // Stays within 40 to 1019, inside the ten bits of a period, and moves by 37 modulo 980 each
      // frame, so no two frames in a row hold the same one.
      const int period = 40 + (f * 37 + c * 101) % 980;
      stream.push_back(format::period_code(c, period));
      stream.push_back(operand(format::EventKind::kPeriod, period));
      // On in even frames and off in odd ones, so each note lasts a single frame.
      stream.push_back(format::key_code(c, 1 - f % 2));
    }
  }
  MemorySource source(stream);
  std::ostringstream svg;
  draw_stream(source, PictureOptions{}, PictureTitle{"s", {}}, svg);
  // A pixel covers about 302 frames, so nearly every pixel column of each channel should hold a
  // bar: at most 5 * 1324 = 6620. The lower limit leaves room for neighbours that happen to pick
  // the same note and join.
  EXPECT_GT(count_bars(svg.str()), 4 * 1300U);
  expect_well_formed(svg.str());
  EXPECT_LE(svg.str().size(), kMaxPictureBytes);
}

}  // namespace
}  // namespace convrt::dump
