#ifndef CONVRT_LOGS_READ_OPTIONS_H_
#define CONVRT_LOGS_READ_OPTIONS_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "base/byte_source.h"
#include "logs/memory_budget.h"

namespace convrt::logs {

/// How a log is read beyond its first pass, and how much a pass may make.
struct ReadOptions {
  /// The largest real pass is under 30 MB; a hostile one could fill any disk.
  static constexpr uint64_t kDefaultMaxOutput = uint64_t{1} << 30;
  /// The most loops the programs take.
  static constexpr int kMostLoops = 255;

  /// A small log may make this many bytes of GYM commands for each of its
  /// bytes read, counting at least `kLeastCounted`: real logs make well under
  /// 200, and so a hostile log of a few bytes is refused in well under a
  /// second, whatever it is read for.
  static constexpr uint64_t kOutputPerByte = 4096;
  static constexpr uint64_t kLeastCounted = 4096;
  /// 2^24 frames, 77 hours: no song lasts that long.
  static constexpr uint64_t kDefaultMaxFrames = uint64_t{1} << 24;

  int loops = 0;  ///< How many more times a VGM plays from its loop point.
  /// The log's file again from its first byte, for each loop.
  std::function<std::unique_ptr<base::ByteSource>()> reopen;
  /// The bytes of GYM commands the log may make in all its passes together,
  /// 0 for no limit. A pass is one reading of the commands: the first from
  /// their start to their end, each loop from the loop point to the end.
  uint64_t max_output = kDefaultMaxOutput;
  /// Whether `max_output` is lowered for a small log, by `kOutputPerByte`:
  /// so for the default, not for a limit the user sets.
  bool output_in_proportion = true;
  /// The frame ends the log may make in all its passes together, 0 for no bound.
  uint64_t max_frames = kDefaultMaxFrames;
  /// When given, a consumer of the command bytes of a plain GYM log that
  /// counts their frame ends itself: asked to bound them by `max_frames`
  /// (refusing past it with `format::FrameBoundPassed`), it says whether it
  /// does, and then the bytes are not walked a second time to count them.
  std::function<bool(uint64_t most)> bound_frames;
  /// What the sample banks hold counts against this, when given: logs read
  /// at once share it.
  MemoryBudget* budget = nullptr;
};

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_READ_OPTIONS_H_
