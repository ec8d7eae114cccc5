#ifndef CONVRT_DUMP_GYM_HEADER_H_
#define CONVRT_DUMP_GYM_HEADER_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/byte_stream.h"

namespace convrt::dump {

/// The 428-byte header that many logs in circulation carry: "GYMX", five
/// text fields of 32 bytes, a comment of 256, the loop frame and, when the
/// commands after it are packed with zlib, their unpacked size.
struct GymxHeader {
  static constexpr size_t kSize = 428;
  std::string song;
  std::string game;
  std::string publisher;
  std::string emulator;
  std::string dumper;
  std::string comment;
  uint32_t loop_frame = 0;
  uint32_t packed_size = 0;  ///< The commands' size unpacked; 0 when not packed.

  /// Reads a header from its 428 bytes, if they begin with "GYMX".
  static std::unique_ptr<GymxHeader> parse(const std::vector<uint8_t>& bytes);
};

/// What a log begins with.
struct LogStart {
  enum Kind : uint8_t { kNone, kPlainHeader, kGymx };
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

/// Inflates a zlib or gzip stream read from `packed`, a block at a time, and
/// checks that it holds exactly `expected_size` bytes.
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

#endif  // CONVRT_DUMP_GYM_HEADER_H_
