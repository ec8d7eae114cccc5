#include "driver/locale_characters.h"

#include <cwchar>
#include <cwctype>

namespace convrt::driver {

namespace {

/// The wide character `bytes` hold, when they are exactly one.
bool decode(std::string_view bytes, wchar_t& wide) {
  std::mbstate_t state{};
  const size_t n = std::mbrtowc(&wide, bytes.data(), bytes.size(), &state);
  return n == bytes.size();
}

}  // namespace

size_t next_character(std::string_view bytes, bool cut) {
  std::mbstate_t state{};
  wchar_t wide = 0;
  const size_t n = std::mbrtowc(&wide, bytes.data(), bytes.size(), &state);
  if (n == static_cast<size_t>(-2)) {
    return cut ? 1 : 0;
  }
  if (n == static_cast<size_t>(-1) || n == 0) {
    return 1;  // a byte that begins no character; or NUL, a character of one byte
  }
  return n;
}

Shown shown(std::string_view character) {
  wchar_t wide = 0;
  if (decode(character, wide) && std::iswprint(static_cast<wint_t>(wide)) != 0) {
    const int width = ::wcwidth(wide);
    if (width >= 0) {
      return {character, static_cast<size_t>(width)};
    }
  }
  return {"?", 1};
}

}  // namespace convrt::driver
