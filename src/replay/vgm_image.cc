/*
 * Builds a VGM log in memory and writes it out in one go. Commands collect in fixed-size blocks,
 * with `at_` as the write position in the last one, so growth never moves earlier bytes. finish
 * comes last: it adds the end command, then sends header, blocks and GD3 texts, whose offsets
 * depend on the final command size.
 */
#include "replay/vgm_image.h"

#include <algorithm>

#include "base/error.h"
#include "base/little_endian.h"
#include "base/utf8.h"

namespace convrt::replay {

namespace {

constexpr size_t kHeaderSize = 0x40;
constexpr uint32_t kVersion = 0x150;
constexpr uint64_t kLongestWait = 65535;
constexpr uint8_t kWaitCommand = 0x61;
constexpr uint8_t kWaitFrame = 0x62;
constexpr uint8_t kEndCommand = 0x66;

void append32(std::vector<uint8_t>& out, uint64_t value) {
  const size_t at = out.size();
  out.resize(at + 4);
  base::put_le32(out.data() + at, value);
}

}  // namespace

std::vector<uint8_t> utf16le_of_utf8(const std::string& text) {
  std::vector<uint8_t> out;
  const auto unit = [&](uint32_t u) {
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  };
  for (size_t i = 0; i < text.size();) {
    const size_t length = base::utf8_length(std::string_view(text).substr(i));
    uint32_t code = static_cast<uint8_t>(text[i]);
    if (code < 0x80) {
      i += 1;
    } else if (length == 0) {
      // A malformed byte becomes one replacement character, and decoding resumes at the very next
      // byte.
      code = 0xFFFD;
      i += 1;
    } else {
      // Keeps the lead byte's payload bits: a length of 2 masks with 0x1F, 3 with 0x0F, 4 with
      // 0x07.
      code &= 0xFFU >> (length + 1);
      for (size_t j = 1; j < length; ++j) {
        code = code << 6 | (static_cast<uint8_t>(text[i + j]) & 0x3F);
      }
      i += length;
    }
    if (code >= 0x10000) {
      // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, giving 0xD83D and
      // 0xDE00.
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out;
}

void VgmImage::next_block() {
  if (!blocks_.empty()) {
    // Records the bytes used before `at_` moves on; the storage is uninitialised, so only these
    // may be written out.
    blocks_.back().size = static_cast<size_t>(at_ - blocks_.back().bytes.get());
  }
  blocks_.push_back({std::make_unique_for_overwrite<uint8_t[]>(kBlockSize), 0});
  at_ = blocks_.back().bytes.get();
  end_ = at_ + kBlockSize;
}

uint64_t VgmImage::size() const {
  uint64_t bytes = 0;
  for (size_t i = 0; i + 1 < blocks_.size(); ++i) {
    bytes += blocks_[i].size;
  }
  // The last block's `size` is not settled yet, so its bytes are counted from `at_`.
  return blocks_.empty() ? 0 : bytes + static_cast<uint64_t>(at_ - blocks_.back().bytes.get());
}

// Splits a wait into commands of at most 65535 samples: 100000 becomes 65535 and 34465. A step of
// exactly one frame takes one byte instead of three. A sample already reached writes nothing.
void VgmImage::wait_long(uint64_t sample) {
  while (time_ < sample) {
    const uint64_t step = std::min(sample - time_, kLongestWait);
    if (step == kSamplesPerFrame) {
      *claim(1) = kWaitFrame;
    } else {
      uint8_t* at = claim(3);
      at[0] = kWaitCommand;
      at[1] = static_cast<uint8_t>(step);
      at[2] = static_cast<uint8_t>(step >> 8);
    }
    time_ += step;
  }
}

void VgmImage::finish(const Gd3Texts& tags, base::ByteSink& out) {
  std::vector<uint8_t> gd3 = {'G', 'd', '3', ' '};
  append32(gd3, 0x100);
  // Holds the place of the length, which is filled in once the texts are added.
  append32(gd3, 0);
  for (const std::string& text : tags) {
    const std::vector<uint8_t> units = utf16le_of_utf8(text);
    gd3.insert(gd3.end(), units.begin(), units.end());
    // Two zero bytes end each text, an empty one included, so the fields keep their positions.
    gd3.push_back(0);
    gd3.push_back(0);
  }
  // The length leaves out the 12 bytes of magic, version and length itself.
  base::put_le32(gd3.data() + 8, gd3.size() - 12);
  // Must be computed before the end command is claimed, or that byte would count twice.
  const uint64_t gd3_at = kHeaderSize + size() + 1;  // after the end command
  const uint64_t size = gd3_at + gd3.size();
  // Checked before the first write, so a log that is too long leaves `out` untouched.
  if (size > UINT32_MAX || time_ > UINT32_MAX) {
    throw base::Error("the replay would be longer than a VGM log can hold");
  }
  uint8_t header[kHeaderSize] = {'V', 'g', 'm', ' '};
  // Header offsets count from their own field, hence each subtraction: data at 0x40 is stored at
  // 0x34 as 0x0C.
  base::put_le32(header + 0x04, size - 0x04);
  base::put_le32(header + 0x08, kVersion);
  base::put_le32(header + 0x14, gd3_at - 0x14);
  base::put_le32(header + 0x18, time_);
  base::put_le32(header + 0x24, 60);
  base::put_le32(header + 0x2C, kReplayClock);
  base::put_le32(header + 0x34, kHeaderSize - 0x34);
  out.write(header, sizeof header);
  *claim(1) = kEndCommand;
  // Without this the last block would be written with a size of 0.
  blocks_.back().size = static_cast<size_t>(at_ - blocks_.back().bytes.get());
  for (const Block& block : blocks_) {
    out.write(block.bytes.get(), block.size);
  }
  out.write(gd3.data(), gd3.size());
}

}  // namespace convrt::replay
