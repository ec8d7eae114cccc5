/*
 * Checks cutting, boxes and legend flow with one 10-pixel style, so expected positions can be
 * worked out by hand from 6.4 pixels a character. The legend test lays the same seven entries out
 * twice, once with ample room and once in 80 pixels, and compares the resulting lines.
 */
#include "dump/stream_picture_text.h"

#include <gtest/gtest.h>

namespace convrt::dump {
namespace {

// At 10 pixels, a character is 6.4 wide.
const TextStyle kTen{10, false};

// The extra 0.01 keeps rounding from rejecting a text that fills the room exactly.
double room_for(size_t characters) { return static_cast<double>(characters) * 6.4 + 0.01; }

TEST(PictureText, CutAtAWordWithAnEllipsis) {
  struct Case {
    const char* text;
    size_t room;  ///< In characters.
    const char* cut;
  };
  // "Mad Bossa" and its ellipsis make ten characters, so rooms of 15 and 10 give the same cut,
  // while 9 falls back to "Mad".
  const Case cases[] = {
      {"Mad Bossa Spring", 16, "Mad Bossa Spring"},  // it fits
      {"Mad Bossa Spring", 15, "Mad Bossa\u2026"},
      {"Mad Bossa Spring", 10, "Mad Bossa\u2026"},
      {"Mad Bossa Spring", 9, "Mad\u2026"},
      {"Casino_Funk_Zone.gym", 14, "Casino_Funk_\u2026"},  // after an underscore
      {"key-on at level", 8, "key-on\u2026"},
      {"song.vgm \u00b7 Title", 14, "song.vgm\u2026"},  // never after the separator alone
      {"Supercalifragilistic", 5, "Supe\u2026"},        // within the only word
      {"\u00c9t\u00e9 \u00e0 Paris", 8, "\u00c9t\u00e9 \u00e0\u2026"},
      {"\u00c9t\u00e9\u00e9\u00e9\u00e9\u00e9", 4, "\u00c9t\u00e9\u2026"},  // whole characters
      {"words", 0, "\u2026"},
  };
  for (const Case& c : cases) {
    const std::string cut = cut_to_fit(c.text, room_for(c.room), kTen);
    EXPECT_EQ(cut, c.cut) << c.text << " in " << c.room;
    // With no room the lone ellipsis is still 6.4 wide, so the bound cannot hold.
    if (c.room > 0) {
      EXPECT_LE(kTen.width(cut), room_for(c.room)) << c.text;
    }
  }
}

TEST(PictureText, BoxesByAnchor) {
  const Box start = text_box("abcd", 100, 50, kTen, "start");
  const Box middle = text_box("abcd", 100, 50, kTen, "middle");
  const Box end = text_box("abcd", 100, 50, kTen, "end");
  // Four characters are 25.6 wide, so centring starts 12.8 left of 100.
  EXPECT_DOUBLE_EQ(start.left, 100);
  EXPECT_DOUBLE_EQ(start.right, 125.6);
  EXPECT_DOUBLE_EQ(middle.left, 87.2);
  EXPECT_DOUBLE_EQ(end.right, 100);
  EXPECT_DOUBLE_EQ(start.top, 42);
  EXPECT_DOUBLE_EQ(start.bottom, 52.5);
  EXPECT_TRUE(start.overlaps(middle));
  EXPECT_FALSE(start.overlaps(end));  // they touch at x = 100
}

TEST(PictureText, LegendsWrapWithinTheirLines) {
  const auto flow = [](double right) {
    LegendFlow legend(8, right, 30, kTen);
    for (size_t c = 0; c < 5; ++c) {
      legend.add(c, 10, "ch" + std::to_string(c + 1));
    }
    legend.add(5, 0, "outline: key-on at level 0");
    legend.add(6, 10, "not in the stream");
    return legend;
  };
  const LegendFlow wide = flow(2000);
  for (const LegendFlow::Piece& piece : wide.pieces()) {
    EXPECT_DOUBLE_EQ(piece.baseline, 38) << "one line: " << piece.text;
  }
  EXPECT_EQ(wide.pieces().size(), 7U);
  // 80 pixels: two channels a line; the long entry's words wrap.
  const LegendFlow narrow = flow(88);
  std::vector<std::string> lines;
  double baseline = 0;
  for (const LegendFlow::Piece& piece : narrow.pieces()) {
    EXPECT_GE(piece.x, 8);
    EXPECT_LE(piece.text_x + kTen.width(piece.text), 88) << piece.text;
    // The first baseline is 38, not 0, so the first piece opens a line before `lines.back()` is
    // used.
    if (piece.baseline != baseline) {
      lines.emplace_back();
      baseline = piece.baseline;
    }
    lines.back() += (lines.back().empty() ? "" : "|") + piece.text;
  }
  // A channel takes 10 + 4 + 19.2 = 33.2 pixels: the first ends at 41.2, the second, after a gap
  // of 8, at 82.4, and a third would pass 88.
  const std::vector<std::string> expected = {
      "ch1|ch2", "ch3|ch4", "ch5", "outline:", "key-on at", "level 0", "not in the", "stream"};
  EXPECT_EQ(lines, expected);
  // Eight lines are seven steps below the first baseline; 2.5 is the descent.
  EXPECT_DOUBLE_EQ(narrow.bottom(), 38 + 7 * narrow.line_height() + 2.5);
}

}  // namespace
}  // namespace convrt::dump
