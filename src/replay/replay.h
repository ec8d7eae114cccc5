#ifndef CONVRT_REPLAY_REPLAY_H_
#define CONVRT_REPLAY_REPLAY_H_

#include <cstdint>
#include <string>

#include "base/byte_source.h"
#include "replay/vgm_image.h"

namespace convrt::replay {

/// What a replay made of its stream.
struct ReplayResult {
  uint64_t frames = 0;   ///< The frames the stream stands for.
  uint64_t samples = 0;  ///< Where the replay ends: its last frame's writes fall there.
  /// Empty, or where the stream first holds what no log can give, and what
  /// it is: the rest is replayed as nearly as it can be.
  std::string warning;
};

/// How a replay ends.
struct ReplayOptions {
  /// Samples of silence after the last frame's writes, for a replay played
  /// to the end of its last frame rather than converted.
  uint64_t tail = 0;
};

/// Plays an event stream back on the chip it came from: writes a VGM log
/// (`tags` its GD3 texts) whose conversion gives back the stream byte for
/// byte, wherever a log can give the stream. Channels 1 to 5 play with
/// operators that all sound their tone, as few as the values allow, frame
/// by frame on the 1/60 s grid. A malformed stream throws `base::DataError`.
ReplayResult replay_stream(base::ByteSource& stream, base::ByteSink& vgm, const Gd3Texts& tags,
                           const ReplayOptions& options = {});

}  // namespace convrt::replay

#endif  // CONVRT_REPLAY_REPLAY_H_
