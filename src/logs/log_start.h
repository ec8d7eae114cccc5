#ifndef CONVRT_LOGS_LOG_START_H_
#define CONVRT_LOGS_LOG_START_H_

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "logs/gymx_header.h"
#include "logs/inflate_source.h"

namespace convrt::logs {

/// What a log begins with.
struct LogStart {
  enum Kind : uint8_t { kNone, kGymx, kGzip, kVgm };
  Kind kind = kNone;
  std::unique_ptr<GymxHeader> gymx;
  std::vector<uint8_t> head;  ///< The bytes read to find out, not yet listed.
};

/// Reads up to 428 bytes of `source` to tell its header: gzip data by
/// 1F 8B, a VGM by "Vgm ", a GYMX header by "GYMX".
LogStart read_log_start(base::ByteSource& source);

/// The commands of a log whose head has been read: a source over the rest
/// of `head` and then `source`.
class ChainSource : public base::ByteSource {
 public:
  ChainSource(std::vector<uint8_t> head, base::ByteSource& rest, size_t skip = 0)
      : head_(std::move(head)), position_(std::min(skip, head_.size())), rest_(rest) {}
  size_t read(uint8_t* data, size_t capacity) override;

 private:
  std::vector<uint8_t> head_;
  size_t position_ = 0;
  base::ByteSource& rest_;
};

/// The commands of a log whose start has been read: the first `skip` bytes
/// of its head dropped, the rest inflated when a "GYMX" header says they are
/// packed.
class GymCommandBytes : public base::ByteSource {
 public:
  GymCommandBytes(LogStart& start, base::ByteSource& log, size_t skip);
  size_t read(uint8_t* data, size_t capacity) override {
    return inflated_ ? inflated_->read(data, capacity) : rest_.read(data, capacity);
  }

 private:
  ChainSource rest_;
  std::unique_ptr<InflateSource> inflated_;
};

/// A log with every gzip layer inflated, and what its inflated bytes begin
/// with.
class UnpackedLog {
 public:
  explicit UnpackedLog(base::ByteSource& file);
  [[nodiscard]] LogStart& start() { return start_; }
  /// The bytes after `start().head`.
  [[nodiscard]] base::ByteSource& rest() { return *rest_; }
  /// Whether there was a gzip layer.
  [[nodiscard]] bool inflated() const { return !layers_.empty(); }

 private:
  std::vector<std::unique_ptr<base::ByteSource>> layers_;
  base::ByteSource* rest_;
  LogStart start_;
};

/// A log opened again from its first byte, gzip layers inflated.
class ReopenedLog : public base::ByteSource {
 public:
  explicit ReopenedLog(std::unique_ptr<base::ByteSource> file)
      : file_(std::move(file)),
        unpacked_(*file_),
        whole_(std::move(unpacked_.start().head), unpacked_.rest()) {}
  size_t read(uint8_t* data, size_t capacity) override { return whole_.read(data, capacity); }

 private:
  std::unique_ptr<base::ByteSource> file_;
  UnpackedLog unpacked_;
  ChainSource whole_;
};

/// How a log is read beyond its first pass.
struct ReadOptions {
  int loops = 0;  ///< How many more times a VGM plays from its loop point.
  /// The log's file again from its first byte, for each loop.
  std::function<std::unique_ptr<base::ByteSource>()> reopen;
};

/// The commands alone: a "GYMX" header dropped and packed commands
/// inflated; a VGM turned into GYM commands; any other log copied unchanged.
/// Gzip data are inflated first. Streams in blocks. Returns the warnings of
/// a VGM, each once with its count.
std::vector<std::string> write_raw_log(base::ByteSource& log, base::ByteSink& out,
                                       const ReadOptions& options = {});

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_LOG_START_H_
