#ifndef CONVRT_DUMP_LOG_START_H_
#define CONVRT_DUMP_LOG_START_H_

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "dump/gymx_header.h"
#include "dump/inflate_source.h"
#include "stream/byte_stream.h"

namespace convrt::dump {

/// What a log begins with.
struct LogStart {
  enum Kind : uint8_t { kNone, kGymx };
  Kind kind = kNone;
  std::unique_ptr<GymxHeader> gymx;
  std::vector<uint8_t> head;  ///< The bytes read to find out, not yet listed.
};

/// Reads up to 428 bytes of `source` to tell its header.
LogStart read_log_start(ByteSource& source);

/// The commands of a log whose head has been read: a source over the rest
/// of `head` and then `source`.
class ChainSource : public ByteSource {
 public:
  ChainSource(std::vector<uint8_t> head, ByteSource& rest, size_t skip = 0)
      : head_(std::move(head)), position_(std::min(skip, head_.size())), rest_(rest) {}
  size_t read(uint8_t* data, size_t capacity) override;

 private:
  std::vector<uint8_t> head_;
  size_t position_ = 0;
  ByteSource& rest_;
};

/// The commands of a log whose start has been read: the first `skip` bytes
/// of its head dropped, the rest inflated when a "GYMX" header says they are
/// packed.
class CommandSource : public ByteSource {
 public:
  CommandSource(LogStart& start, ByteSource& log, size_t skip);
  size_t read(uint8_t* data, size_t capacity) override {
    return inflated_ ? inflated_->read(data, capacity) : rest_.read(data, capacity);
  }

 private:
  ChainSource rest_;
  std::unique_ptr<InflateSource> inflated_;
};

/// The commands alone: a "GYMX" header dropped and packed commands
/// inflated; any other log copied unchanged. Streams in blocks.
void write_raw_log(ByteSource& log, ByteSink& out);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_LOG_START_H_
