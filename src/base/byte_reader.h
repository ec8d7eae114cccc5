#ifndef CONVRT_BASE_BYTE_READER_H_
#define CONVRT_BASE_BYTE_READER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/byte_source.h"

namespace convrt::base {

/// Reads a source one byte at a time, refilling its own block at a time. A
/// read past the end yields 0 and marks the input exhausted; the last real
/// byte does not.
class ByteReader {
 public:
  explicit ByteReader(ByteSource& source)
      : source_(source),
        block_(std::make_unique<uint8_t[]>(kBlockSize)),
        cursor_(block_.get()),
        end_(cursor_) {}
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  uint8_t next() {
    if (cursor_ != end_) [[likely]] {
      return *cursor_++;
    }
    return refill() ? *cursor_++ : 0;
  }

  /// The next byte without taking it. At the end it yields 0 and marks the
  /// input exhausted, as `next` does.
  uint8_t peek() { return cursor_ != end_ || refill() ? *cursor_ : 0; }

  /// The bytes buffered and not yet read; lets a caller take a whole command at
  /// once when it is there, with one bounds check instead of one per byte.
  [[nodiscard]] size_t buffered() const { return static_cast<size_t>(end_ - cursor_); }
  [[nodiscard]] const uint8_t* cursor() const { return cursor_; }
  void advance(size_t n) { cursor_ += n; }

  /// How many bytes of the source have been read so far.
  [[nodiscard]] uint64_t position() const {
    return block_start_ + static_cast<uint64_t>(cursor_ - block_.get());
  }

  [[nodiscard]] bool exhausted() const { return exhausted_; }

 private:
  /// Reads the next block; false, with the input marked exhausted, at its end.
  bool refill() {
    if (!exhausted_) {
      block_start_ = position();
      const size_t n = source_.read(block_.get(), kBlockSize);
      cursor_ = block_.get();
      end_ = cursor_ + n;
      if (n > 0) {
        return true;
      }
      exhausted_ = true;
    }
    return false;
  }

  ByteSource& source_;
  std::unique_ptr<uint8_t[]> block_;
  const uint8_t* cursor_;
  const uint8_t* end_;
  uint64_t block_start_ = 0;  ///< The position of the block's first byte.
  bool exhausted_ = false;
};

/// Copies the next `n` bytes of `reader` to `out`, a block at a time; past
/// the end the reader is marked exhausted and the rest left as it was.
inline void read_bytes(ByteReader& reader, uint8_t* out, uint64_t n) {
  while (n > 0) {
    if (reader.buffered() == 0 && (reader.peek(), reader.exhausted())) {
      return;
    }
    const size_t part = static_cast<size_t>(std::min<uint64_t>(n, reader.buffered()));
    if (out != nullptr) {
      std::copy_n(reader.cursor(), part, out);
      out += part;
    }
    reader.advance(part);
    n -= part;
  }
}

/// Passes over the next `n` bytes of `reader`.
inline void skip_bytes(ByteReader& reader, uint64_t n) { read_bytes(reader, nullptr, n); }

}  // namespace convrt::base

#endif  // CONVRT_BASE_BYTE_READER_H_
