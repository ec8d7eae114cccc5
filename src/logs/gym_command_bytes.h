#ifndef CONVRT_LOGS_GYM_COMMAND_BYTES_H_
#define CONVRT_LOGS_GYM_COMMAND_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/byte_source.h"
#include "logs/chain_source.h"
#include "logs/inflate_source.h"
#include "logs/log_start.h"

namespace convrt::logs {

/// The command bytes of a GYM log whose start has been read: the first
/// `skip` bytes of its head dropped, the rest inflated when a "GYMX" header
/// says they are packed.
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

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_GYM_COMMAND_BYTES_H_
