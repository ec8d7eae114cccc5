#ifndef CONVRT_LOGS_VGM_VGM_HEADER_H_
#define CONVRT_LOGS_VGM_VGM_HEADER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace convrt::logs::vgm {

/// What a VGM header says, with every offset made absolute. The end of the
/// commands is known only as far as the header tells it: the file's end,
/// found while reading, may come earlier.
struct VgmHeader {
  static constexpr uint64_t kNoEnd = UINT64_MAX;

  uint32_t version = 0;        ///< BCD: 0x150 is 1.50.
  uint64_t data_start = 0x40;  ///< The first command.
  uint64_t data_end = kNoEnd;  ///< The end of the commands by the EOF and GD3 offsets.
  uint64_t gd3_start = 0;      ///< 0 when there is no tag.
  uint64_t loop_start = 0;     ///< 0 when there is no loop point.
  uint32_t total_samples = 0;
  uint32_t loop_samples = 0;
  uint32_t rate = 0;  ///< The rate field: the recording's refresh rate in Hz, 0 when not given.
  uint32_t ym2612_clock = 0;
  uint32_t psg_clock = 0;

  /// Reads the header from the first bytes of a file beginning with "Vgm ";
  /// fields past the end of `bytes` read as 0.
  static VgmHeader parse(const std::vector<uint8_t>& bytes);

  /// The version as written, "1.60".
  [[nodiscard]] std::string version_text() const;
};

}  // namespace convrt::logs::vgm

#endif  // CONVRT_LOGS_VGM_VGM_HEADER_H_
