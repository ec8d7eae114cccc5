#ifndef CONVRT_CONVERT_LOG_DECODER_H_
#define CONVRT_CONVERT_LOG_DECODER_H_

#include "base/byte_reader.h"
#include "base/byte_source.h"
#include "base/byte_writer.h"
#include "convert/converter_state.h"

namespace convrt::convert {

/// Turns the register log into effects on the state, running the frame step
/// at every frame end.
struct LogDecoder {
  /// Decodes from the first byte to the end: register writes into the banks,
  /// key writes into the key table, and the frame step at every frame end,
  /// the implicit final one included.
  static void decode(ConverterState& state, base::ByteReader& input, base::ByteWriter& output);
};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_LOG_DECODER_H_
