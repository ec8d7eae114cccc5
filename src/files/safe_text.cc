/*
 * Takes the text from its front, one ASCII byte or one UTF-8 sequence a turn, and either copies it
 * or passes its bytes to escape.
 */
#include "files/safe_text.h"

#include <cstdint>
#include <cstdio>

#include "base/text_format.h"
#include "base/utf8.h"

namespace convrt::files {

namespace {

void escape(std::string& out, uint8_t byte) { out += "\\x" + base::hex_byte(byte); }

}  // namespace

std::string safe_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<uint8_t>(text[0]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        escape(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      text.remove_prefix(1);
      continue;
    }
    const size_t length = base::utf8_length(text);
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    if (length == 0 || (length == 2 && byte == 0xC2 && static_cast<uint8_t>(text[1]) <= 0x9F)) {
      // With length 0 just one byte is escaped, and the next turn tries again at the byte after
      // it: E6 97 cut short becomes \xE6, then \x97.
      const size_t n = length == 0 ? 1 : length;
      for (size_t i = 0; i < n; ++i) {
        escape(out, static_cast<uint8_t>(text[i]));
      }
      text.remove_prefix(n);
      continue;
    }
    out.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace convrt::files
