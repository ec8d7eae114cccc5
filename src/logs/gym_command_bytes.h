#ifndef CONVRT_LOGS_GYM_COMMAND_BYTES_H_
#define CONVRT_LOGS_GYM_COMMAND_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/byte_source.h"
#include "logs/chain_source.h"
#include "logs/inflate_source.h"
#include "logs/output_limit.h"
#include "logs/unpacked_log.h"

namespace convrt::logs {

/// The command bytes of a GYM log whose start has been read: the first
/// `skip` bytes of its head dropped, the rest inflated when a "GYMX" header
/// says they are packed. At most `max_output` bytes (0 for no limit), else
/// `OutputLimitError`; at their end the log's gzip layers are read to theirs.
class GymCommandBytes : public base::ByteSource {
 public:
  GymCommandBytes(UnpackedLog& log, size_t skip, uint64_t max_output);
  size_t read(uint8_t* data, size_t capacity) override;

 private:
  UnpackedLog& log_;
  ChainSource rest_;
  std::unique_ptr<InflateSource> inflated_;
  OutputLimit limit_;
  uint64_t past_limit_;  ///< The offset of the first byte past the limit.
};

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_GYM_COMMAND_BYTES_H_
