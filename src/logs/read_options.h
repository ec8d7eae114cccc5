#ifndef CONVRT_LOGS_READ_OPTIONS_H_
#define CONVRT_LOGS_READ_OPTIONS_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "base/byte_source.h"

namespace convrt::logs {

/// How a log is read beyond its first pass, and how much a pass may make.
struct ReadOptions {
  /// The largest real pass is under 30 MB; a hostile one could fill any disk.
  static constexpr uint64_t kDefaultMaxOutput = uint64_t{1} << 30;
  /// The most loops the programs take.
  static constexpr int kMostLoops = 255;

  int loops = 0;  ///< How many more times a VGM plays from its loop point.
  /// The log's file again from its first byte, for each loop.
  std::function<std::unique_ptr<base::ByteSource>()> reopen;
  /// The bytes of GYM commands each pass may make, 0 for no limit. A pass is
  /// one reading of the commands: the first from their start to their end,
  /// each loop from the loop point to the end; the frame ends that close the
  /// log count in the last.
  uint64_t max_output = kDefaultMaxOutput;
};

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_READ_OPTIONS_H_
