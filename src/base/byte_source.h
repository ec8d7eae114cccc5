#ifndef CONVRT_BASE_BYTE_SOURCE_H_
#define CONVRT_BASE_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>

namespace convrt::base {

/// Where the conversion's input bytes come from: a file, a pipe, memory.
struct ByteSource {
  virtual ~ByteSource() = default;
  /// Reads up to `capacity` bytes into `data` and returns how many; 0 only at
  /// the end of the input. Failures are thrown, never returned.
  virtual size_t read(uint8_t* data, size_t capacity) = 0;
};

/// Where the conversion's output bytes go.
struct ByteSink {
  virtual ~ByteSink() = default;
  /// Writes all `size` bytes or throws.
  virtual void write(const uint8_t* data, size_t size) = 0;
};

inline constexpr size_t kBlockSize = 64 * 1024;

}  // namespace convrt::base

#endif  // CONVRT_BASE_BYTE_SOURCE_H_
