#ifndef CONVRT_REPLAY_VGM_IMAGE_H_
#define CONVRT_REPLAY_VGM_IMAGE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_source.h"

namespace convrt::replay {

inline constexpr uint32_t kReplayClock = 7670453;  ///< The YM2612 clock the note names assume.
inline constexpr uint64_t kSamplesPerFrame = 735;  ///< 1/60 s at 44,100 samples a second.
inline constexpr size_t kGd3Texts = 11;

/// The GD3 texts in UTF-8, in the order of the tag: title, title in the
/// original language, game, its original, system, its original, author, its
/// original, date, who made the file, notes.
using Gd3Texts = std::array<std::string, kGd3Texts>;

/// A VGM log in the making: version 1.50, a YM2612 alone, writes and waits
/// in time order. Its commands are held until the end, when their length,
/// which the header gives, is known.
class VgmImage {
 public:
  /// A write through `port` (0 or 1) at the current time.
  void write(int port, int reg, int value) {
    uint8_t* at = claim(3);
    at[0] = port == 0 ? 0x52 : 0x53;
    at[1] = static_cast<uint8_t>(reg);
    at[2] = static_cast<uint8_t>(value);
  }
  /// Waits until `sample` (not before the current time).
  void wait_until(uint64_t sample) {
    if (sample == time_ + kSamplesPerFrame) {
      *claim(1) = 0x62;  // one frame
      time_ = sample;
    } else if (sample > time_) {
      wait_long(sample);
    }
  }

  /// Hands `out` the whole log: header, commands, their end, the GD3 tag.
  void finish(const Gd3Texts& tags, base::ByteSink& out);

 private:
  /// A block of commands: a song's can run to tens of megabytes, which grow
  /// a block at a time rather than by copying.
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
  };
  static constexpr size_t kBlockSize = 1 << 20;

  uint8_t* claim(size_t n) {
    if (static_cast<size_t>(end_ - at_) < n) [[unlikely]] {
      next_block();
    }
    uint8_t* const at = at_;
    at_ += n;
    return at;
  }
  void next_block();
  void wait_long(uint64_t sample);
  [[nodiscard]] uint64_t size() const;

  std::vector<Block> blocks_;
  uint8_t* at_ = nullptr;
  uint8_t* end_ = nullptr;
  uint64_t time_ = 0;
};

/// UTF-8 as UTF-16LE units, a byte that begins no character as U+FFFD.
std::vector<uint8_t> utf16le_of_utf8(const std::string& text);

}  // namespace convrt::replay

#endif  // CONVRT_REPLAY_VGM_IMAGE_H_
