#ifndef CONVRT_LOGS_LOG_START_H_
#define CONVRT_LOGS_LOG_START_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "base/byte_source.h"
#include "format/log_kind.h"
#include "logs/gymx_header.h"

namespace convrt::logs {

/// What a log begins with.
struct LogStart {
  format::LogKind kind = format::LogKind::kGym;
  std::unique_ptr<GymxHeader> gymx;
  std::vector<uint8_t> head;  ///< The bytes read to find out, not yet taken.
};

/// Reads up to 428 bytes of `source` to tell its kind.
LogStart read_log_start(base::ByteSource& source);

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_LOG_START_H_
