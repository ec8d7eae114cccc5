/*
 * Draws edited answers on a test Screen and compares its rows and cursor with those written out in
 * the tables. Keys go through KeyDecoder and LineEditor, and the bytes of LineView::draw are fed
 * to the screen after each key. Every draw starts from the row where the view believes the last
 * one left the cursor, so a wrong row in one step can spoil the steps after it, and the final
 * screen tests the whole chain.
 */
#include "driver/line_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scoped_locale.h"
#include "support/screen.h"

namespace convrt::driver {
namespace {

using testing::ScopedLocale;
using testing::Screen;

// Strings rather than char pointers, so that the tables can join them with +.
const std::string kLeft = "\x1b[D";
const std::string kHome = "\x1b[H";
const std::string kInsert = "\x1b[2~";
const std::string kBackspace = "\x7f";

/// A prompt shown, then keys typed at a terminal of `width` columns, each
/// drawn as the console draws it; then, with `resized_to`, the terminal
/// resized and the answer drawn once more, and `after` typed.
struct Case {
  const char* name;
  size_t width;
  std::string prompt;
  std::string keys;
  std::vector<std::string> rows;
  size_t cursor_row;
  size_t cursor_column;
  // 0 means no resize, and then `after` is not typed either.
  size_t resized_to = 0;
  std::string after{};
};

void run(const Case& c) {
  Screen screen(24, c.width);
  // The view takes the prompt as already shown, with the cursor at its end, so the screen must
  // have it before the first draw.
  screen.feed(c.prompt);
  LineView view(c.prompt, c.width);
  LineEditor editor;
  KeyDecoder decoder;
  const auto type = [&](const std::string& keys) {
    std::vector<Key> decoded;
    for (const char byte : keys) decoder.feed(static_cast<uint8_t>(byte), decoded);
    decoder.pause(decoded);
    for (const Key& key : decoded) {
      editor.apply(key);
      screen.feed(view.draw(editor));
    }
  };
  type(c.keys);
  if (c.resized_to > 0) {
    // Both must have the new width before the next draw, or the view would break rows where the
    // screen does not.
    screen.resize(c.resized_to);
    view.resize(c.resized_to);
    screen.feed(view.draw(editor));
    type(c.after);
  }
  EXPECT_EQ(screen.rows(), c.rows) << c.name;
  EXPECT_EQ(screen.cursor_row(), c.cursor_row) << c.name;
  EXPECT_EQ(screen.cursor_column(), c.cursor_column) << c.name;
  // The message is built only on failure, so [0] is not reached on an empty list.
  EXPECT_TRUE(screen.unknown().empty()) << c.name << ": " << screen.unknown()[0];
}

TEST(LineView, DrawsTheAnswerInTheColumnsItTakes) {
  const ScopedLocale utf8("C.UTF-8");
  if (!utf8.available()) GTEST_SKIP() << "no C.UTF-8 locale";
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // In "fills the row to its last column", 9 columns of prompt and 3 letters fill all 12, and draw
  // moves on to row 1, column 0. In "narrowed", Left puts the cursor at 9 + 45 = 54 and X makes it
  // 55: at width 20, row 2, column 15.
  const Case cases[] = {
      {"fits", 20, "infile ? ", "abc", {"infile ? abc"}, 0, 12},
      {"fills the row to its last column", 12, "infile ? ", "abc", {"infile ? abc"}, 1, 0},
      {"wraps", 10, "infile ? ", "abcdef", {"infile ? a", "bcdef"}, 1, 5},
      {"a wide character that does not fit starts the next row", 10, "infile ? ", "漢字", {"infile ?", "漢字"}, 1, 4},
      {"insertion before wide characters", 20, "infile ? ", "漢字漢字漢字" + kLeft + kLeft + kLeft + "X",
       {"infile ? 漢字漢X字漢", "字"}, 0, 16},
      {"the cursor on a wide character carried to the next row", 10, "? ", "abcdefg漢" + kLeft,
       {"? abcdefg", "漢"}, 1, 0},
      {"overwriting with a wide character pushes the rest on", 11, "? ", "abcdefghi" + kHome + kInsert + "漢",
       {"? 漢bcdefgh", "i"}, 0, 4},
      {"deleting clears the rows left", 10, "infile ? ", "abcdefghijklmnop" + std::string(10, '\x7f'),
       {"infile ? a", "bcdef"}, 1, 5},
      {"escape erases every row", 10, "infile ? ", "abcdefghijklmnop\x1b", {"infile ?"}, 0, 9},
      {"a prompt wider than the terminal", 4, "infile ? ", "abc", {"infi", "le ?", " abc"}, 3, 0},
      {"no prompt", 5, "", "abcdefg" + kHome, {"abcde", "fg"}, 0, 0},
      {"bytes that are no character, and control characters, shown as ?", 20, "? ",
       "caf\xe9.\xc2\x9b" "b", {"? caf?.?b"}, 0, 9},
      {"combining marks take no column", 4, "? ", "ae\xcc\x81" "bc", {"? ae\xcc\x81", "bc"}, 1, 2},
      {"narrowed", 40, "infile ? ", alphabet.substr(0, 46) + kLeft,
       {"infile ? abcdefghijk", "lmnopqrstuvwxyzABCDE", "FGHIJKLMNOPQRSXT"}, 2, 15, 20, "X"},
      {"narrowed below the prompt's width", 40, "infile ? ", "abcdefghijklmnopqrstuvwxyzABCDEFGH",
       {"infile", " ? abc", "defghi", "jklmno", "pqrstu", "vwxyzA", "BCDEFG", "H"}, 7, 1, 6},
      {"widened", 20, "infile ? ", alphabet.substr(0, 46) + kHome,
       {"infile ? XabcdefghijklmnopqrstuvwxyzABCD", "EFGHIJKLMNOPQRST"}, 0, 10, 40, "X"},
      {"narrowed with wide characters", 20, "? ", "漢字漢字漢字漢字漢字漢字",
       {"? 漢字漢字漢", "字漢字漢字漢", "字"}, 2, 2, 12},
  };
  for (const Case& c : cases) {
    run(c);
  }
}

TEST(LineView, BytesOfTheCLocaleAboveAsciiAreShownAsQuestionMarks) {
  // The C locale always exists, so there is no check to skip by.
  const ScopedLocale c_locale("C");
  run({"C locale", 20, "infile ? ", "caf\xc3\xa9.gym", {"infile ? caf??.gym"}, 0, 18});
}

}  // namespace
}  // namespace convrt::driver
