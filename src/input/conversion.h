#ifndef CONVRT_INPUT_CONVERSION_H_
#define CONVRT_INPUT_CONVERSION_H_

#include <cstdint>
#include <span>
#include <vector>

#include "input/byte_stream.h"

namespace convrt {

/// Writes the preamble and flushes it, so that it reaches the sink before the
/// first input byte is read.
void write_preamble(ByteWriter& output);

/// A whole conversion in memory: the preamble and the event stream of `log`.
std::vector<uint8_t> convert_log(std::span<const uint8_t> log);

}  // namespace convrt

#endif  // CONVRT_INPUT_CONVERSION_H_
