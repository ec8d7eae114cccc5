#ifndef CONVRT_FORMAT_LOG_KIND_H_
#define CONVRT_FORMAT_LOG_KIND_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace convrt::format {

inline constexpr size_t kGymxHeaderSize = 428;

/// What a log is, as its first bytes tell.
enum class LogKind : uint8_t {
  kGym,   ///< Anything else: GYM commands, maybe after a 256-byte header.
  kGymx,  ///< A 428-byte header beginning "GYMX", maybe with packed commands.
  kGzip,  ///< Gzip data (1F 8B): a VGZ, or another log gzipped.
  kVgm,   ///< "Vgm ".
};

/// Tells a log by its first `size` bytes; a GYMX header needs all its 428.
/// Reading these marks needs no inflating, so every program can tell them.
inline LogKind log_kind(const uint8_t* head, size_t size) {
  const auto begins = [&](const char* mark, size_t length) {
    return size >= length && std::memcmp(head, mark, length) == 0;
  };
  if (size >= kGymxHeaderSize && begins("GYMX", 4)) {
    return LogKind::kGymx;
  }
  if (begins("\x1F\x8B", 2)) {
    return LogKind::kGzip;
  }
  if (begins("Vgm ", 4)) {
    return LogKind::kVgm;
  }
  return LogKind::kGym;
}

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_LOG_KIND_H_
