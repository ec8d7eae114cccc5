#ifndef CONVRT_DRIVER_LINE_EDITOR_H_
#define CONVRT_DRIVER_LINE_EDITOR_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace convrt::driver {

/// A key the line editor understands.
struct Key {
  enum Kind : uint8_t {
    kCharacter,  ///< A character of the locale, or one byte that is none, in `text`.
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
/// VT, rxvt and tmux/screen terminals for the cursor and editing keys, and
/// characters whole in the locale's encoding. Every byte that is not a key
/// is kept: one that begins no character is a character key of its own, so
/// a name in another encoding than the locale's still reaches the file
/// system as typed. An Esc alone, like a character cut short, is told from
/// the start of a sequence by a pause: the caller reports it with `pause`.
class KeyDecoder {
 public:
  /// Appends the keys that `byte` completes.
  void feed(uint8_t byte, std::vector<Key>& keys);
  /// No byte came for a while: a pending lone Esc is the Escape key, and
  /// the bytes of a character begun are kept as they are.
  void pause(std::vector<Key>& keys);
  /// Is a sequence or a character begun and not finished?
  [[nodiscard]] bool pending() const { return state_ != State::kGround || !text_.empty(); }

 private:
  enum class State : uint8_t { kGround, kEscape, kCsi, kSs3 };
  void csi_final(uint8_t final_byte, std::vector<Key>& keys);
  /// Moves the characters complete in `text_` into `keys`; with `cut`, no
  /// more bytes come for them, and what is left is kept byte by byte.
  void take_characters(bool cut, std::vector<Key>& keys);

  State state_ = State::kGround;
  std::string parameters_;
  std::string text_;  ///< Bytes of a character not yet complete.
};

/// The editing of one answer, without a terminal: keys in, text and cursor
/// out. Each answer starts empty, in insert mode.
class LineEditor {
 public:
  static constexpr size_t kMaxLength = 255;

  enum class Outcome : uint8_t { kEditing, kRefused, kDone, kBreak };
  Outcome apply(const Key& key);

  [[nodiscard]] std::string text() const;
  /// The answer's characters, each as its bytes.
  [[nodiscard]] const std::vector<std::string>& characters() const { return characters_; }
  /// Characters before the cursor.
  [[nodiscard]] size_t cursor() const { return cursor_; }
  [[nodiscard]] size_t length() const { return characters_.size(); }

 private:
  std::vector<std::string> characters_;
  size_t cursor_ = 0;
  bool overwrite_ = false;
};

}  // namespace convrt::driver

#endif  // CONVRT_DRIVER_LINE_EDITOR_H_
