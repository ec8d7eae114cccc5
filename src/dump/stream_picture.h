#ifndef CONVRT_DUMP_STREAM_PICTURE_H_
#define CONVRT_DUMP_STREAM_PICTURE_H_

#include <functional>
#include <memory>
#include <ostream>

#include "stream/byte_stream.h"

namespace convrt::dump {

/// Draws a converted stream as SVG: one colour per channel, time along x,
/// pitch along y (from the period on a log scale, higher notes higher), a bar
/// from each key-on to its key-off with its opacity from the level, a time
/// axis in seconds and a legend. Reads the stream twice, through `open`, so
/// that any length fits in constant memory. Returns the stream's fault, or
/// an empty text.
std::string draw_stream(const std::function<std::unique_ptr<ByteSource>()>& open, std::ostream& svg);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_STREAM_PICTURE_H_
