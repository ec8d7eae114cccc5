#ifndef CONVRT_DRIVER_LOCALE_CHARACTERS_H_
#define CONVRT_DRIVER_LOCALE_CHARACTERS_H_

#include <cstddef>
#include <string_view>

namespace convrt::driver {

/// How many of the bytes that `bytes` begin with make the next character of
/// an answer, in the encoding of the locale's LC_CTYPE: a whole character,
/// or one byte that begins none. 0 when they are a character begun that
/// bytes still to come may complete; with `cut`, none come, and its first
/// byte stands alone.
[[nodiscard]] size_t next_character(std::string_view bytes, bool cut);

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

#endif  // CONVRT_DRIVER_LOCALE_CHARACTERS_H_
