#ifndef CONVRT_BASE_BYTE_WRITER_H_
#define CONVRT_BASE_BYTE_WRITER_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/byte_source.h"

namespace convrt::base {

/// Appends bytes to its own block, which the sink takes whole when it is full
/// or when `flush` is called. The owner flushes before every exit so that
/// every byte produced reaches the sink.
class ByteWriter {
 public:
  explicit ByteWriter(ByteSink& sink) : sink_(sink), block_(std::make_unique<uint8_t[]>(kBlockSize)) {}
  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;

  /// Room for `n` bytes (at most a block), to be written through the pointer
  /// and then handed back to `commit` where they end. Writing through a local
  /// pointer keeps the block's size out of memory between the bytes.
  uint8_t* claim(size_t n) {
    reserve(n);
    return block_.get() + size_;
  }
  void commit(const uint8_t* end) {
    assert(end >= block_.get() + size_ && end <= block_.get() + kBlockSize);
    size_ = static_cast<size_t>(end - block_.get());
  }
  /// How many bytes a claim can take before the block is handed on.
  [[nodiscard]] size_t room() const { return kBlockSize - size_; }
  void put(uint8_t byte) {
    reserve(1);
    block_[size_++] = byte;
  }

  /// Hands the buffered bytes to the sink. They count as gone even when the
  /// sink throws, so a failing sink is not fed the same bytes twice.
  void flush() {
    const size_t n = size_;
    size_ = 0;
    if (n > 0) {
      sink_.write(block_.get(), n);
    }
  }

 private:
  /// Makes room for `n` bytes (at most a block).
  void reserve(size_t n) {
    assert(n <= kBlockSize);
    if (kBlockSize - size_ < n) [[unlikely]] {
      flush();
    }
  }

  ByteSink& sink_;
  std::unique_ptr<uint8_t[]> block_;
  size_t size_ = 0;
};

}  // namespace convrt::base

#endif  // CONVRT_BASE_BYTE_WRITER_H_
