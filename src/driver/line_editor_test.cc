/*
 * Checks the decoder and the editor from raw terminal bytes to the resulting keys, text and
 * cursor. decode pushes a string through a fresh KeyDecoder, and edit hands those keys to a fresh
 * LineEditor, so the tables need hold only bytes and what should come of them. How bytes above
 * ASCII group into characters depends on the locale, so those tests set one first and skip when it
 * is not available. Outcomes and the length limit are tested on apply directly, without the
 * decoder.
 */
#include "driver/line_editor.h"

#include <gtest/gtest.h>

#include "support/scoped_locale.h"

namespace convrt::driver {
namespace {

// Without the pause, a lone Esc or a character cut short stays in the decoder and gives no key.
// Running the same bytes with and without it tells input still awaited from input that has ended.
std::vector<Key> decode(const std::string& bytes, bool pause_at_end = false) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (const char ch : bytes) {
    decoder.feed(static_cast<uint8_t>(ch), keys);
  }
  if (pause_at_end) {
    decoder.pause(keys);
  }
  return keys;
}

Key ch(const char* text) { return {Key::kCharacter, text}; }
Key k(Key::Kind kind) { return {kind, {}}; }

using testing::ScopedLocale;

TEST(KeyDecoder, TerminalSequences) {
  const ScopedLocale utf8("C.UTF-8");
  if (!utf8.available()) GTEST_SKIP() << "no C.UTF-8 locale";
  struct Case {
    const char* bytes;
    std::vector<Key> keys;
  };
  // A literal is split after a hex escape when the next letter is a hex digit too: "\x1ba" would
  // be read as one escape, not as Esc and 'a'.
  const Case cases[] = {
      {"ab", {ch("a"), ch("b")}},
      {"\x7f\x08", {k(Key::kBackspace), k(Key::kBackspace)}},
      {"\r", {k(Key::kEnter)}},
      {"\n", {k(Key::kEnter)}},
      {"\x03", {k(Key::kBreak)}},
      {"\x1b[D\x1b[C\x1bOD\x1bOC", {k(Key::kLeft), k(Key::kRight), k(Key::kLeft), k(Key::kRight)}},
      {"\x1b[H\x1bOH\x1b[1~\x1b[7~", {k(Key::kHome), k(Key::kHome), k(Key::kHome), k(Key::kHome)}},
      {"\x1b[F\x1bOF\x1b[4~\x1b[8~", {k(Key::kEnd), k(Key::kEnd), k(Key::kEnd), k(Key::kEnd)}},
      {"\x1b[2~\x1b[3~\x1b[3;5~", {k(Key::kInsert), k(Key::kDelete), k(Key::kDelete)}},
      {"\x1b[A\x1b[B\x1b[15~\x1bOP", {}},  // up, down, F5, F1: nothing
      {"\x1b"
       "a",
       {k(Key::kEscape), ch("a")}},  // Esc then a letter
      {"caf\xc3\xa9", {ch("c"), ch("a"), ch("f"), ch("\xc3\xa9")}},
      {"\xe2\x82\xac\xf0\x9f\x8e\xb5", {ch("\xe2\x82\xac"), ch("\xf0\x9f\x8e\xb5")}},
      {"\x01\x02\x1a\x09", {}},  // other control bytes
  };
  for (const Case& c : cases) {
    // These rows have no name, so the message gives the index of the row.
    EXPECT_EQ(decode(c.bytes), c.keys) << "bytes of case " << &c - cases;
  }
  EXPECT_EQ(decode("\x1b", true), std::vector<Key>{k(Key::kEscape)});
  EXPECT_TRUE(decode("\x1b", false).empty());
}

TEST(KeyDecoder, KeepsEveryByteThatIsNoCharacter) {
  struct Case {
    const char* locale;
    const char* bytes;
    bool pause_at_end;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"C", "caf\xe9.", false, {ch("c"), ch("a"), ch("f"), ch("\xe9"), ch(".")}},
      {"C", "\xc3\xa9", false, {ch("\xc3"), ch("\xa9")}},  // each byte of UTF-8 a character of its own
      {"C.UTF-8", "caf\xe9.", false, {ch("c"), ch("a"), ch("f"), ch("\xe9"), ch(".")}},
      {"C.UTF-8", "\xe6\xbc\xa2\xc3\xa9", false, {ch("\xe6\xbc\xa2"), ch("\xc3\xa9")}},
      {"C.UTF-8", "\x80\xbf", false, {ch("\x80"), ch("\xbf")}},                    // stray continuation bytes
      {"C.UTF-8", "\xe6\xbc\r", false, {ch("\xe6"), ch("\xbc"), k(Key::kEnter)}},  // cut by a key
      {"C.UTF-8", "\xe6\xbc\x1b[D", false, {ch("\xe6"), ch("\xbc"), k(Key::kLeft)}},
      {"C.UTF-8", "\xe6\xbc", true, {ch("\xe6"), ch("\xbc")}},  // cut by a pause
      {"C.UTF-8", "\xe6\xbc", false, {}},                       // its last byte still to come
      {"C.UTF-8", "\xed\xa0\x80", false, {ch("\xed"), ch("\xa0"), ch("\x80")}},  // a surrogate's form
  };
  for (const Case& c : cases) {
    // Set anew for each row and alive while decode runs, since mbrtowc goes by the locale in force
    // at the call. A locale that is not available ends the whole test here, the rows after it
    // included.
    const ScopedLocale locale(c.locale);
    if (!locale.available()) GTEST_SKIP() << "no " << c.locale << " locale";
    EXPECT_EQ(decode(c.bytes, c.pause_at_end), c.keys) << c.locale << ", case " << &c - cases;
  }
}

struct Edited {
  std::string text;
  size_t cursor;
};

// The pause lets an Esc at the very end count as a key, which "escape erases" needs. Outcomes are
// ignored, so an Enter among the bytes would not stop the editing.
Edited edit(const std::string& bytes) {
  LineEditor editor;
  for (const Key& key : decode(bytes, true)) {
    editor.apply(key);
  }
  return {editor.text(), editor.cursor()};
}

TEST(LineEditor, EditingKeys) {
  const ScopedLocale utf8("C.UTF-8");
  if (!utf8.available()) GTEST_SKIP() << "no C.UTF-8 locale";
  struct Case {
    const char* name;
    const char* bytes;
    const char* text;
    size_t cursor;
  };
  // The cursor counts characters, not bytes: in "characters count whole", Left steps over both
  // bytes of the last character and Backspace removes the f, leaving four bytes with the cursor at
  // 2. In "overwrite past the end appends", x replaces b, then y and z find nothing under the
  // cursor and are inserted, giving axyz and 4.
  const Case cases[] = {
      {"typing", "abc", "abc", 3},
      {"backspace", "abc\x7f", "ab", 2},
      {"backspace at start",
       "\x7f"
       "a\x1b[H\x7f",
       "a", 0},
      {"insert in the middle", "ac\x1b[Db", "abc", 2},
      {"delete under the cursor", "abc\x1b[H\x1b[3~", "bc", 0},
      {"delete at end", "abc\x1b[3~", "abc", 3},
      {"home and end", "bc\x1b[Ha\x1b[Fd", "abcd", 4},
      {"left stops at start", "a\x1b[D\x1b[D\x1b[Db", "ba", 1},
      {"right stops at end", "a\x1b[C\x1b[Cb", "ab", 2},
      {"overwrite", "abcd\x1b[H\x1b[2~xy", "xycd", 2},
      {"overwrite past the end appends", "ab\x1b[D\x1b[2~xyz", "axyz", 4},
      {"insert toggles back", "abcd\x1b[H\x1b[2~x\x1b[2~y", "xybcd", 2},
      {"escape erases", "abc\x1b", "", 0},
      {"escape then typing",
       "abc\x1b"
       "d",
       "d", 1},
      {"characters count whole", "caf\xc3\xa9\x1b[D\x7f", "ca\xc3\xa9", 2},
  };
  for (const Case& c : cases) {
    const Edited edited = edit(c.bytes);
    EXPECT_EQ(edited.text, c.text) << c.name;
    EXPECT_EQ(edited.cursor, c.cursor) << c.name;
  }
}

TEST(LineEditor, OutcomesAndTheLengthLimit) {
  LineEditor editor;
  // The last of these finds 254 characters held and is still taken; the next one finds 255 and is
  // refused.
  for (size_t i = 0; i < LineEditor::kMaxLength; ++i) {
    ASSERT_EQ(editor.apply(ch("a")), LineEditor::Outcome::kEditing);
  }
  EXPECT_EQ(editor.apply(ch("b")), LineEditor::Outcome::kRefused);
  EXPECT_EQ(editor.length(), LineEditor::kMaxLength);
  // Overwriting needs a character under the cursor. Left at the end, the b below would be an
  // insertion and be refused again.
  editor.apply(k(Key::kHome));
  editor.apply(k(Key::kInsert));
  EXPECT_EQ(editor.apply(ch("b")), LineEditor::Outcome::kEditing);  // overwriting is not lengthening
  EXPECT_EQ(editor.text()[0], 'b');
  EXPECT_EQ(editor.apply(k(Key::kEnter)), LineEditor::Outcome::kDone);
  // The editor keeps no finished state, so a key after Enter is applied as usual.
  EXPECT_EQ(editor.apply(k(Key::kBreak)), LineEditor::Outcome::kBreak);
}

}  // namespace
}  // namespace convrt::driver
