#ifndef CONVRT_CONVRT_LOCALE_CHARACTERS_H_
#define CONVRT_CONVRT_LOCALE_CHARACTERS_H_

#include <cstddef>
#include <string_view>

namespace convrt::driver {

/// What `character_length` gives for bytes that begin no character.
inline constexpr size_t kNotACharacter = static_cast<size_t>(-1);

/// The length of the character that `bytes` begin with, in the encoding of
/// the locale's LC_CTYPE: 0 when they are the start of one not yet complete,
/// `kNotACharacter` when they cannot begin one.
[[nodiscard]] size_t character_length(std::string_view bytes);

/// How a character of an answer looks at the terminal.
struct Shown {
  std::string_view text;
  size_t width;  ///< In columns, as wcwidth counts them.
};

/// A printable character is shown as itself; anything else (a byte that is
/// no character in the locale, a control character) as one '?' in one
/// column, so that no byte typed can drive the terminal or upset the count
/// of columns.
[[nodiscard]] Shown shown(std::string_view character);

}  // namespace convrt::driver

#endif  // CONVRT_CONVRT_LOCALE_CHARACTERS_H_
