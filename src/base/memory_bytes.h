/*
 * Adapts memory to the byte source and sink interfaces: one class hands out a span piece by piece,
 * the other gathers writes in a vector.
 */
#ifndef CONVRT_BASE_MEMORY_BYTES_H_
#define CONVRT_BASE_MEMORY_BYTES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_source.h"

namespace convrt::base {

/// Bytes in memory as a source.
class SpanSource : public ByteSource {
 public:
  // The span is borrowed, so the bytes must outlive the source.
  explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t read(uint8_t* data, size_t capacity) override {
    // position_ never passes the size, so the subtraction cannot wrap; at the end this gives 0.
    const size_t n = std::min(capacity, bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, n, data);
    position_ += n;
    return n;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

/// A sink that keeps everything written to it.
class VectorSink : public ByteSink {
 public:
  void write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
  std::vector<uint8_t> bytes;
};

}  // namespace convrt::base

#endif  // CONVRT_BASE_MEMORY_BYTES_H_
