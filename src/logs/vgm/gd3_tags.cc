/*
 * Decodes a GD3 tag in two steps: parse_header checks the magic and takes the two header numbers,
 * then parse_texts splits the bytes that follow at their zero characters and converts each piece
 * to UTF-8.
 */
#include "logs/vgm/gd3_tags.h"

#include <cstring>

#include "base/little_endian.h"
#include "base/utf8.h"
#include "logs/vgm/vgm_commands.h"

namespace convrt::logs::vgm {

std::string utf8_of_utf16le(const uint8_t* bytes, size_t units) {
  constexpr uint32_t kReplacement = 0xFFFD;
  std::string out;
  for (size_t i = 0; i < units; ++i) {
    const uint32_t unit = base::le16(bytes + 2 * i);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
      const uint32_t low = base::le16(bytes + 2 * (i + 1));
      if (low >= 0xDC00 && low < 0xE000) {
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        base::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    base::append_utf8(out, unit >= 0xD800 && unit < 0xE000 ? kReplacement : unit);
  }
  return out;
}

std::optional<Gd3Tags> Gd3Tags::parse_header(const uint8_t* bytes) {
  if (std::memcmp(bytes, "Gd3 ", 4) != 0) {
    return std::nullopt;
  }
  Gd3Tags tags;
  tags.version = base::le32(bytes + 4);
  tags.length = base::le32(bytes + 8);
  return tags;
}

void Gd3Tags::parse_texts(const std::vector<uint8_t>& bytes) {
  // An odd last byte makes no unit and is dropped.
  const size_t units = bytes.size() / 2;
  size_t from = 0;
  for (std::string& text : texts) {
    size_t to = from;
    while (to < units && base::le16(bytes.data() + 2 * to) != 0) {
      ++to;
    }
    text = utf8_of_utf16le(bytes.data() + 2 * from, to - from);
    // The bytes ended inside this text: it keeps what was there, and the later ones are left as
    // they were.
    if (to >= units) {
      return;
    }
    from = to + 1;
  }
}

}  // namespace convrt::logs::vgm
