#ifndef CONVRT_BASE_BYTE_SOURCE_H_
#define CONVRT_BASE_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

namespace convrt {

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
  void commit(const uint8_t* end) { size_ = static_cast<size_t>(end - block_.get()); }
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
    if (kBlockSize - size_ < n) [[unlikely]] {
      flush();
    }
  }

  ByteSink& sink_;
  std::unique_ptr<uint8_t[]> block_;
  size_t size_ = 0;
};

}  // namespace convrt

#endif  // CONVRT_BASE_BYTE_SOURCE_H_
