#ifndef CONVRT_LOGS_VGM_GD3_TAGS_H_
#define CONVRT_LOGS_VGM_GD3_TAGS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace convrt::logs::vgm {

/// The GD3 tag of a VGM: "Gd3 ", a version, a length, then eleven texts in
/// UTF-16LE, each ended by a zero character. Held here in UTF-8, not yet
/// made safe to print.
struct Gd3Tags {
  static constexpr size_t kHeaderSize = 12;
  static constexpr size_t kTexts = 11;
  /// What each text holds, in the order of the tag.
  static constexpr std::array<std::string_view, kTexts> kNames = {
      "title",  "title (original)",  "game", "game (original)", "system", "system (original)",
      "author", "author (original)", "date", "made by",         "notes"};

  uint32_t version = 0;
  uint32_t length = 0;  ///< The bytes of texts the tag declares.
  std::array<std::string, kTexts> texts;

  /// Reads the 12 bytes of a tag's start; nullopt when they are no "Gd3 ".
  static std::optional<Gd3Tags> parse_header(const uint8_t* bytes);
  /// Fills the texts from the tag's text bytes; texts the bytes do not
  /// reach stay empty.
  void parse_texts(const std::vector<uint8_t>& bytes);
};

/// UTF-16LE to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8_of_utf16le(const uint8_t* bytes, size_t units);

}  // namespace convrt::logs::vgm

#endif  // CONVRT_LOGS_VGM_GD3_TAGS_H_
