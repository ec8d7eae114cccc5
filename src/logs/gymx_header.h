#ifndef CONVRT_LOGS_GYMX_HEADER_H_
#define CONVRT_LOGS_GYMX_HEADER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "format/log_kind.h"

namespace convrt::logs {

/// The 428-byte header that many logs in circulation carry: "GYMX", five
/// text fields of 32 bytes, a comment of 256, the loop frame and, when the
/// commands after it are packed with zlib, their unpacked size.
struct GymxHeader {
  static constexpr size_t kSize = format::kGymxHeaderSize;
  std::string song;
  std::string game;
  std::string publisher;
  std::string emulator;
  std::string dumper;
  std::string comment;
  uint32_t loop_frame = 0;
  uint32_t packed_size = 0;  ///< The commands' size unpacked; 0 when not packed.

  /// Reads a header from its 428 bytes, if they begin with "GYMX".
  static std::unique_ptr<GymxHeader> parse(const std::vector<uint8_t>& bytes);
};

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_GYMX_HEADER_H_
