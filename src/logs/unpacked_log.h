#ifndef CONVRT_LOGS_UNPACKED_LOG_H_
#define CONVRT_LOGS_UNPACKED_LOG_H_

#include <memory>
#include <vector>

#include "base/byte_source.h"
#include "logs/chain_source.h"
#include "logs/log_start.h"

namespace convrt::logs {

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

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_UNPACKED_LOG_H_
