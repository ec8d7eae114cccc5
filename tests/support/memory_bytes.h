#ifndef CONVRT_TESTS_SUPPORT_MEMORY_BYTES_H_
#define CONVRT_TESTS_SUPPORT_MEMORY_BYTES_H_

#include <algorithm>
#include <span>
#include <vector>

#include "base/byte_source.h"

namespace convrt {

/// A source over bytes in memory; `chunk` bounds each read, so tests can
/// mimic a pipe that hands over a few bytes at a time.
class MemorySource : public base::ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes, size_t chunk = base::kBlockSize)
      : bytes_(bytes), chunk_(chunk) {}
  size_t read(uint8_t* data, size_t capacity) override {
    const size_t n = std::min({capacity, chunk_, bytes_.size() - position_});
    std::copy_n(bytes_.data() + position_, n, data);
    position_ += n;
    return n;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t chunk_;
  size_t position_ = 0;
};

/// A sink that collects everything written to it.
class MemorySink : public base::ByteSink {
 public:
  void write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
  std::vector<uint8_t> bytes;
};

}  // namespace convrt

#endif  // CONVRT_TESTS_SUPPORT_MEMORY_BYTES_H_
