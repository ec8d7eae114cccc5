#ifndef CONVRT_LOGS_INFLATE_SOURCE_H_
#define CONVRT_LOGS_INFLATE_SOURCE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "files/file_source.h"
#include "base/byte_source.h"

namespace convrt::dump {

/// Packed commands that do not inflate as their header says.
struct PackedDataError : DataError {
  using DataError::DataError;
};

/// Inflates a zlib or gzip stream read from `packed`, a block at a time; a
/// fault is thrown as `PackedDataError`.
class InflateSource : public ByteSource {
 public:
  /// One stream that must hold exactly `expected_size` bytes.
  InflateSource(ByteSource& packed, uint64_t expected_size);
  /// A gzip file: every member in turn, until bytes that begin no member.
  static std::unique_ptr<InflateSource> gzip_members(ByteSource& packed);
  ~InflateSource() override;
  InflateSource(const InflateSource&) = delete;
  InflateSource& operator=(const InflateSource&) = delete;
  size_t read(uint8_t* data, size_t capacity) override;

 private:
  struct State;
  InflateSource(ByteSource& packed, std::optional<uint64_t> expected_size, std::string subject);
  /// After a member's end: whether the bytes that follow begin another.
  bool another_member();
  [[nodiscard]] PackedDataError fault(const std::string& what) const;

  std::unique_ptr<State> state_;
  ByteSource& packed_;
  std::optional<uint64_t> expected_size_;  ///< None for gzip members.
  std::string subject_;                    ///< What the packed bytes are, for messages.
  uint64_t taken_ = 0;                     ///< Packed bytes read.
  uint64_t produced_ = 0;
  bool done_ = false;
};

}  // namespace convrt::dump

#endif  // CONVRT_LOGS_INFLATE_SOURCE_H_
