/*
 * Turns the bytes of a terminal into keys, and keys into one edited line. KeyDecoder::feed runs a
 * small state machine over escape sequences and gathers other bytes in text_, which next_character
 * splits by the current locale, so LC_CTYPE has to be set before the first byte. LineEditor::apply
 * changes a list of characters, each held as its own bytes, and a cursor that stays between 0 and
 * the list's size. Neither class touches the terminal: they meet only in Key, and the caller
 * carries keys from one to the other.
 */
#include "driver/line_editor.h"

#include "driver/locale_characters.h"

namespace convrt::driver {

void KeyDecoder::feed(uint8_t byte, std::vector<Key>& keys) {
  switch (state_) {
    case State::kGround:
      break;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        parameters_.clear();
        return;
      }
      if (byte == 'O') {
        state_ = State::kSs3;
        return;
      }
      // Esc followed by anything else: the Esc was a key of its own.
      keys.push_back({Key::kEscape, {}});
      // The byte after the Esc is still to be handled, so this breaks out to the code below
      // instead of returning. Esc then 'a' gives two keys; Esc Esc gives one Escape and leaves the
      // second Esc pending.
      state_ = State::kGround;
      break;
    case State::kCsi:
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kGround;
        csi_final(byte, keys);
      } else if (byte >= 0x20 && byte < 0x40) {
        parameters_ += static_cast<char>(byte);
      } else {
        state_ = State::kGround;  // a broken sequence is dropped
      }
      return;
    case State::kSs3:
      state_ = State::kGround;
      csi_final(byte, keys);
      return;
  }
  if (byte >= 0x20 && byte != 0x7F) {
    text_ += static_cast<char>(byte);
    take_characters(false, keys);
    return;
  }
  take_characters(true, keys);  // a key ends a character cut short
  if (byte == 0x1B) {
    state_ = State::kEscape;
  } else if (byte == 0x7F || byte == 0x08) {
    keys.push_back({Key::kBackspace, {}});
  } else if (byte == '\r' || byte == '\n') {
    keys.push_back({Key::kEnter, {}});
  } else if (byte == 0x03) {
    keys.push_back({Key::kBreak, {}});
  }
  // Other control bytes do nothing: they are keys, and no name holds them.
}

void KeyDecoder::take_characters(bool cut, std::vector<Key>& keys) {
  while (!text_.empty()) {
    // With `cut` this is at least 1, so the loop empties text_. The bytes E6 BC, cut short in
    // UTF-8, take two passes and give two keys.
    const size_t length = next_character(text_, cut);
    if (length == 0) {
      return;  // its last bytes are still to come
    }
    keys.push_back({Key::kCharacter, text_.substr(0, length)});
    text_.erase(0, length);
  }
}

void KeyDecoder::pause(std::vector<Key>& keys) {
  take_characters(true, keys);
  if (state_ == State::kEscape) {
    keys.push_back({Key::kEscape, {}});
  }
  // A sequence begun after Esc [ or Esc O is dropped here without a key.
  state_ = State::kGround;
}

void KeyDecoder::csi_final(uint8_t final_byte, std::vector<Key>& keys) {
  switch (final_byte) {
    case 'C':
      keys.push_back({Key::kRight, {}});
      return;
    case 'D':
      keys.push_back({Key::kLeft, {}});
      return;
    case 'H':
      keys.push_back({Key::kHome, {}});
      return;
    case 'F':
      keys.push_back({Key::kEnd, {}});
      return;
    case '~':
      break;
    default:
      return;  // up, down, function keys: nothing to do in one line
  }
  // ESC [ n ~, with modifiers after a ';' ignored.
  const std::string number = parameters_.substr(0, parameters_.find(';'));
  if (number == "1" || number == "7") {
    keys.push_back({Key::kHome, {}});
  } else if (number == "4" || number == "8") {
    keys.push_back({Key::kEnd, {}});
  } else if (number == "2") {
    keys.push_back({Key::kInsert, {}});
  } else if (number == "3") {
    keys.push_back({Key::kDelete, {}});
  }
}

LineEditor::Outcome LineEditor::apply(const Key& key) {
  switch (key.kind) {
    case Key::kCharacter:
      // Overwriting keeps the count, so it works at the limit too. At the end of the line it falls
      // through to insertion, which may be refused.
      if (overwrite_ && cursor_ < characters_.size()) {
        characters_[cursor_++] = key.text;
        return Outcome::kEditing;
      }
      if (characters_.size() >= kMaxLength) {
        return Outcome::kRefused;
      }
      characters_.insert(characters_.begin() + static_cast<std::ptrdiff_t>(cursor_++), key.text);
      return Outcome::kEditing;
    case Key::kBackspace:
      if (cursor_ > 0) {
        characters_.erase(characters_.begin() + static_cast<std::ptrdiff_t>(--cursor_));
      }
      return Outcome::kEditing;
    case Key::kDelete:
      if (cursor_ < characters_.size()) {
        characters_.erase(characters_.begin() + static_cast<std::ptrdiff_t>(cursor_));
      }
      return Outcome::kEditing;
    case Key::kLeft:
      // The cursor is unsigned: a step left from 0 would wrap round to a huge index.
      cursor_ -= cursor_ > 0 ? 1 : 0;
      return Outcome::kEditing;
    case Key::kRight:
      cursor_ += cursor_ < characters_.size() ? 1 : 0;
      return Outcome::kEditing;
    case Key::kHome:
      cursor_ = 0;
      return Outcome::kEditing;
    case Key::kEnd:
      cursor_ = characters_.size();
      return Outcome::kEditing;
    case Key::kInsert:
      overwrite_ = !overwrite_;
      return Outcome::kEditing;
    case Key::kEscape:
      // The cursor must go back to 0 with the list, or the next insertion would be past its end.
      // Overwrite mode stays as it was.
      characters_.clear();
      cursor_ = 0;
      return Outcome::kEditing;
    case Key::kEnter:
      return Outcome::kDone;
    case Key::kBreak:
      return Outcome::kBreak;
  }
  return Outcome::kEditing;
}

std::string LineEditor::text() const {
  std::string all;
  for (const std::string& ch : characters_) {
    all += ch;
  }
  return all;
}

}  // namespace convrt::driver
