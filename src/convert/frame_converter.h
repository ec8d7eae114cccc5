#ifndef CONVRT_CONVERT_FRAME_CONVERTER_H_
#define CONVRT_CONVERT_FRAME_CONVERTER_H_

#include "input/byte_stream.h"
#include "state/converter_state.h"

namespace convrt {

/// The frame step, run at every frame end of the log: parameters, then
/// periods, then the events of what changed.
struct FrameConverter {
  static void step(ConverterState& state, ByteWriter& output);
};

}  // namespace convrt

#endif  // CONVRT_CONVERT_FRAME_CONVERTER_H_
