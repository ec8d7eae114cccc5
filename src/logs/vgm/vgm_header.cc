/*
 * Turns the raw header fields into absolute offsets. An offset field counts from its own place in
 * the header, so that place is added to it, and a zero field leaves the default. The start of the
 * data is settled first because the end, tag and loop checks compare against it.
 */
#include "logs/vgm/vgm_header.h"

#include <cstdio>

#include "base/little_endian.h"
#include "base/text_format.h"
#include "logs/vgm/vgm_commands.h"

namespace convrt::logs::vgm {

VgmHeader VgmHeader::parse(const std::vector<uint8_t>& bytes) {
  const auto field = [&](size_t at) -> uint32_t {
    uint8_t value[4] = {};
    for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) {
      value[i] = bytes[at + i];
    }
    return base::le32(value);
  };
  VgmHeader h;
  h.version = field(0x08);
  if (h.version >= 0x150 && field(0x34) != 0) {
    // A field of 0x0C gives 0x34 + 0x0C = 0x40, the same as the default.
    h.data_start = 0x34 + uint64_t{field(0x34)};
  }
  if (field(0x04) != 0 && 0x04 + uint64_t{field(0x04)} > h.data_start) {
    h.data_end = 0x04 + uint64_t{field(0x04)};
  }
  if (field(0x14) != 0) {
    h.gd3_start = 0x14 + uint64_t{field(0x14)};
    // A tag inside the command range ends the commands early.
    if (h.gd3_start > h.data_start && h.gd3_start < h.data_end) {
      h.data_end = h.gd3_start;
    }
  }
  h.total_samples = field(0x18);
  h.loop_samples = field(0x20);
  if (field(0x1C) != 0 && h.loop_samples != 0) {
    const uint64_t loop = 0x1C + uint64_t{field(0x1C)};
    // Whether it lies before the end is known once the end is found.
    if (loop >= h.data_start && loop < h.data_end) {
      h.loop_start = loop;
    }
  }
  h.rate = field(0x24);
  // The top two bits are not part of the clock.
  h.ym2612_clock = h.version >= 0x110 ? field(0x2C) & 0x3FFFFFFF : field(0x10);
  h.psg_clock = field(0x0C);
  return h;
}

std::string VgmHeader::version_text() const { return base::bcd_version(version); }

}  // namespace convrt::logs::vgm
