#ifndef CONVRT_LOGS_READ_OPTIONS_H_
#define CONVRT_LOGS_READ_OPTIONS_H_

#include <functional>
#include <memory>

#include "base/byte_source.h"

namespace convrt::logs {

/// How a log is read beyond its first pass.
struct ReadOptions {
  int loops = 0;  ///< How many more times a VGM plays from its loop point.
  /// The log's file again from its first byte, for each loop.
  std::function<std::unique_ptr<base::ByteSource>()> reopen;
};

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_READ_OPTIONS_H_
