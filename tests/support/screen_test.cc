/*
 * Feeds short byte strings to a Screen and compares the rows, the cursor and the list of unknown
 * sequences with what is expected. The cases centre on the edges: the wrap that waits at the last
 * column, wide characters cut or half overwritten, and clamped moves.
 */
#include "support/screen.h"

#include <gtest/gtest.h>

namespace convrt::testing {
namespace {

TEST(Screen, KeepsRowsAsXtermDoes) {
  struct Case {
    const char* name;
    size_t width;
    const char* bytes;
    std::vector<std::string> rows;
    size_t row;
    size_t column;
  };
  const Case cases[] = {
      {"the last column waits to wrap", 3, "abc", {"abc"}, 0, 2},
      {"and wraps at the next character", 3, "abcd", {"abc", "d"}, 1, 1},
      {"a return ends the wait", 3, "abc\r\n", {"abc"}, 1, 0},
      {"a wide character that does not fit wraps whole", 3, "ab漢", {"ab", "漢"}, 1, 2},
      {"erasing while the wrap waits erases the last column", 3, "abc\x1b[K", {"ab"}, 0, 2},
      {"erasing below", 3, "abcdef\r\x1b[J", {"abc"}, 1, 0},
      {"moves are clamped", 4, "ab\x1b[9A\x1b[9C", {"ab"}, 0, 3},
      {"writing over half of a wide character blanks the other half", 4, "漢字\r\x1b[1Cx", {" x字"}, 0, 2},
      {"a combining mark joins the character before it", 4, "ae\xcc\x81", {"ae\xcc\x81"}, 0, 2},
  };
  for (const Case& c : cases) {
    // Five rows are more than the cases fill, so nothing scrolls away.
    Screen screen(5, c.width);
    screen.feed(c.bytes);
    EXPECT_EQ(screen.rows(), c.rows) << c.name;
    EXPECT_EQ(screen.cursor_row(), c.row) << c.name;
    EXPECT_EQ(screen.cursor_column(), c.column) << c.name;
    EXPECT_TRUE(screen.unknown().empty()) << c.name;
  }
}

TEST(Screen, ResizingCutsRowsAndKeepsTheCursorsRow) {
  Screen screen(5, 6);
  // The wide character takes columns 4 and 5, so a width of 5 cuts off its right half.
  screen.feed("abcd漢\r\nxyz");
  screen.resize(5);
  EXPECT_EQ(screen.rows(), (std::vector<std::string>{"abcd", "xyz"}));  // the cut wide character is gone
  EXPECT_EQ(screen.cursor_row(), 1U);
  EXPECT_EQ(screen.cursor_column(), 3U);
  screen.resize(2);
  EXPECT_EQ(screen.rows(), (std::vector<std::string>{"ab", "xy"}));
  // Column 3 no longer exists, so the cursor is pulled back to the last one.
  EXPECT_EQ(screen.cursor_column(), 1U);
}

TEST(Screen, NotesWhatItDoesNotKnow) {
  Screen screen(5, 10);
  // The literal is split after \x1b because the 7 would otherwise be read as another digit of the
  // hex escape.
  screen.feed(
      "a\x1b"
      "7\x1b[2J\x1b[?25l\x01\xc2\x9b\a");
  EXPECT_EQ(screen.unknown(),
            (std::vector<std::string>{"1B 37 ", "1B 5B 32 4A ", "1B 5B 3F 32 35 6C ", "01 ", "C2 9B "}));
  // The bell is counted, not listed as unknown.
  EXPECT_EQ(screen.beeps(), 1U);
}

}  // namespace
}  // namespace convrt::testing
