#ifndef CONVRT_LOGS_OUTPUT_LIMIT_H_
#define CONVRT_LOGS_OUTPUT_LIMIT_H_

#include <cstdint>
#include <string>

#include "base/error.h"
#include "logs/read_options.h"

namespace convrt::logs {

/// A log whose commands, in all passes together, would make more bytes of
/// GYM commands than the limit allows.
struct OutputLimitError : base::DataError {
  OutputLimitError(const std::string& what, uint64_t most, uint64_t at)
      : base::DataError(what), limit(most), offset(at) {}
  uint64_t limit;
  uint64_t offset;  ///< Of the command that passes the limit (of GYM bytes, of the first byte past it).
};

/// A log that lasts more frames, in all passes together, than the bound.
struct FrameLimitError : base::DataError {
  FrameLimitError(uint64_t most, uint64_t at);
  uint64_t limit;
  uint64_t offset;  ///< Of the command that makes the first frame past the bound.
};

/// Counts the bytes of GYM commands a log makes, in all its passes
/// together. A limit in proportion to the log (`ReadOptions`) grows as the
/// log's bytes are read, up to the most it may be.
class OutputLimit {
 public:
  explicit OutputLimit(const ReadOptions& options);
  /// Counts `bytes` made by the command at `at`; throws `OutputLimitError`
  /// when they pass the limit.
  void add(uint64_t bytes, uint64_t at) {
    made_ += bytes;
    if (made_ > ceiling_) [[unlikely]] {
      refuse(at);
    }
  }
  /// The bytes the log may still make.
  [[nodiscard]] uint64_t left() const { return ceiling_ - made_; }
  /// The bytes the log may make so far in all.
  [[nodiscard]] uint64_t ceiling() const { return ceiling_; }
  /// The most bytes to read past the end of the commands, 0 for no end.
  [[nodiscard]] uint64_t reading_bound() const { return ceiling_ == UINT64_MAX ? 0 : ceiling_; }
  /// `total` bytes of the log's file have been read.
  void read_so_far(uint64_t total);
  /// For the refusal: the passes so far are the first and `loops` more.
  void set_loops(int loops) { loops_ = loops; }

 private:
  /// Out of line, to keep the counting small where it is inlined.
  [[noreturn]] void refuse(uint64_t at) const;

  uint64_t most_;  ///< UINT64_MAX for no limit.
  bool in_proportion_;
  uint64_t read_ = 0;
  uint64_t ceiling_;  ///< What the log may make so far.
  uint64_t made_ = 0;
  int loops_ = 0;
};

/// A source that tells a limit how much of it has been read.
class CountedSource : public base::ByteSource {
 public:
  CountedSource(base::ByteSource& source, OutputLimit& limit) : source_(source), limit_(limit) {}
  size_t read(uint8_t* data, size_t capacity) override {
    const size_t n = source_.read(data, capacity);
    count_ += n;
    limit_.read_so_far(count_);
    return n;
  }

 private:
  base::ByteSource& source_;
  OutputLimit& limit_;
  uint64_t count_ = 0;
};

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_OUTPUT_LIMIT_H_
