#ifndef CONVRT_DUMP_INFLATE_SOURCE_H_
#define CONVRT_DUMP_INFLATE_SOURCE_H_

#include <cstdint>
#include <memory>

#include "dump/file_source.h"
#include "stream/byte_stream.h"

namespace convrt::dump {

/// Packed commands that do not inflate as their header says; the caller
/// names the file.
struct PackedDataError : DumpError {
  using DumpError::DumpError;
};

/// Inflates a zlib or gzip stream read from `packed`, a block at a time, and
/// checks that it holds exactly `expected_size` bytes; a fault is thrown as
/// `PackedDataError`.
class InflateSource : public ByteSource {
 public:
  InflateSource(ByteSource& packed, uint64_t expected_size);
  ~InflateSource() override;
  InflateSource(const InflateSource&) = delete;
  InflateSource& operator=(const InflateSource&) = delete;
  size_t read(uint8_t* data, size_t capacity) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
  ByteSource& packed_;
  uint64_t expected_size_;
  uint64_t produced_ = 0;
  bool done_ = false;
};

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_INFLATE_SOURCE_H_
