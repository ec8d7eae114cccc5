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

/// The bytes that tell an event stream from a log.
inline constexpr size_t kStreamMarkSize = 6;

/// Whether a file that begins with these `size` bytes (kStreamMarkSize, or
/// fewer when the file is that short) is an event stream rather than a log:
/// the five zero bytes of the preamble, then a frame or idle marker (32 to
/// 63) or nothing. No VGM, VGZ or GYMX log begins so.
inline bool begins_stream(const uint8_t* head, size_t size) {
  constexpr size_t kPreamble = 5;
  if (size < kPreamble || std::memcmp(head, "\0\0\0\0\0", kPreamble) != 0) {
    return false;
  }
  return size == kPreamble || (head[kPreamble] >= 32 && head[kPreamble] <= 63);
}

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_LOG_KIND_H_
