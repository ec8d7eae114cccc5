#ifndef CONVRT_LOGS_INFLATE_SOURCE_H_
#define CONVRT_LOGS_INFLATE_SOURCE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/byte_source.h"
#include "base/error.h"

namespace convrt::logs {

/// Packed commands that do not inflate as their header says.
struct PackedDataError : base::DataError {
  using base::DataError::DataError;
};

/// Inflates a zlib or gzip stream read from `packed`, a block at a time; a
/// fault is thrown as `PackedDataError`.
class InflateSource : public base::ByteSource {
 public:
  /// One stream that must hold exactly `expected_size` bytes.
  InflateSource(base::ByteSource& packed, uint64_t expected_size);
  /// A gzip file: every member in turn, until bytes that begin no member.
  static std::unique_ptr<InflateSource> gzip_members(base::ByteSource& packed);
  ~InflateSource() override;
  InflateSource(const InflateSource&) = delete;
  InflateSource& operator=(const InflateSource&) = delete;
  size_t read(uint8_t* data, size_t capacity) override;

 private:
  struct State;
  InflateSource(base::ByteSource& packed, std::optional<uint64_t> expected_size, std::string subject);
  /// After a member's end: whether the bytes that follow begin another.
  bool another_member();
  [[nodiscard]] PackedDataError fault(const std::string& what) const;

  std::unique_ptr<State> state_;
  base::ByteSource& packed_;
  std::optional<uint64_t> expected_size_;  ///< None for gzip members.
  std::string subject_;                    ///< What the packed bytes are, for messages.
  uint64_t taken_ = 0;                     ///< Packed bytes read.
  uint64_t produced_ = 0;
  bool done_ = false;
};

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_INFLATE_SOURCE_H_
