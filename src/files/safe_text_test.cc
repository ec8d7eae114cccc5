#include "files/safe_text.h"

#include <gtest/gtest.h>

namespace convrt::files {
namespace {

TEST(SafeText, EscapesWhatCouldDriveATerminal) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Green Hill Zone", "Green Hill Zone"},
      {"\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},  // a title-setting sequence
      {"a\rb\nc\td\x7f", "a\\x0Db\\x0Ac\\x09d\\x7F"},
      {"C:\\music", "C:\\music"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5",
       "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5"},
      {"\xc2\x9b"
       "2J",
       "\\xC2\\x9B2J"},  // C1 CSI written in UTF-8
      {"\x9b"
       "2J",
       "\\x9B2J"},  // C1 CSI as a lone byte
      {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80",
       "\\xC0\\xAF \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80"},  // overlong, surrogate, too high
      {"\xe6\x97", "\\xE6\\x97"},                           // cut short
      {std::string("a\0b", 3), "a\\x00b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safe_text(c.in), c.out) << c.out;
  }
}

}  // namespace
}  // namespace convrt::files
