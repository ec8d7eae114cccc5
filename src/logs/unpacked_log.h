#ifndef CONVRT_LOGS_UNPACKED_LOG_H_
#define CONVRT_LOGS_UNPACKED_LOG_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/byte_source.h"
#include "logs/chain_source.h"
#include "logs/inflate_source.h"
#include "logs/log_start.h"

namespace convrt::logs {

/// A log with every gzip layer inflated, and what its inflated bytes begin
/// with. More than `kMostLayers` layers refuse the log: each layer reads
/// through the one below it, so their number bounds the depth of every read.
class UnpackedLog {
 public:
  static constexpr size_t kMostLayers = 4;

  /// Throws `PackedDataError` for a fifth layer.
  explicit UnpackedLog(base::ByteSource& file);
  ~UnpackedLog();
  UnpackedLog(const UnpackedLog&) = delete;
  UnpackedLog& operator=(const UnpackedLog&) = delete;
  [[nodiscard]] LogStart& start() { return start_; }
  /// The bytes after `start().head`.
  [[nodiscard]] base::ByteSource& rest() { return *rest_; }
  /// Whether there was a gzip layer.
  [[nodiscard]] bool inflated() const { return !inflates_.empty(); }
  /// Reads what is left of every layer, so that each gzip trailer is
  /// checked; stops after `most` bytes (none for 0), leaving the rest
  /// unchecked.
  void check_to_end(uint64_t most);

 private:
  std::vector<std::unique_ptr<ChainSource>> heads_;  ///< Each layer's first bytes, whole again.
  std::vector<std::unique_ptr<InflateSource>> inflates_;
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

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_UNPACKED_LOG_H_
