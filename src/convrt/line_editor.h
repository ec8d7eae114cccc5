#ifndef CONVRT_CONVRT_LINE_EDITOR_H_
#define CONVRT_CONVRT_LINE_EDITOR_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace convrt::driver {

/// A key the line editor understands.
struct Key {
  enum Kind : uint8_t {
    kCharacter,  ///< A printable character, in `text` (one UTF-8 sequence).
    kBackspace,
    kDelete,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kInsert,
    kEscape,
    kEnter,
    kBreak,  ///< Ctrl-C.
  };
  Kind kind;
  std::string text;

  friend bool operator==(const Key&, const Key&) = default;
};

/// Turns the bytes a terminal sends into keys: the usual sequences of xterm,
/// VT, rxvt and tmux/screen terminals for the cursor and editing keys, UTF-8
/// characters whole. An Esc alone is told from the start of a sequence by a
/// pause: the caller reports it with `pause`.
class KeyDecoder {
 public:
  /// Appends the keys that `byte` completes.
  void feed(uint8_t byte, std::vector<Key>& keys);
  /// No byte came for a while: a pending lone Esc is the Escape key.
  void pause(std::vector<Key>& keys);
  /// Is a sequence begun and not finished?
  [[nodiscard]] bool pending() const { return state_ != State::kGround; }

 private:
  enum class State : uint8_t { kGround, kEscape, kCsi, kSs3, kUtf8 };
  void csi_final(uint8_t final_byte, std::vector<Key>& keys);

  State state_ = State::kGround;
  std::string parameters_;
  std::string utf8_;
  int utf8_left_ = 0;
};

/// The editing of one answer, without a terminal: keys in, text and cursor
/// out. Each answer starts empty, in insert mode.
class LineEditor {
 public:
  static constexpr size_t kMaxLength = 255;

  enum class Outcome : uint8_t { kEditing, kRefused, kDone, kBreak };
  Outcome apply(const Key& key);

  [[nodiscard]] std::string text() const;
  /// Characters before the cursor.
  [[nodiscard]] size_t cursor() const { return cursor_; }
  [[nodiscard]] size_t length() const { return characters_.size(); }

 private:
  std::vector<std::string> characters_;
  size_t cursor_ = 0;
  bool overwrite_ = false;
};

}  // namespace convrt::driver

#endif  // CONVRT_CONVRT_LINE_EDITOR_H_
