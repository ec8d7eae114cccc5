#ifndef CONVRT_INPUT_CONVERSION_H_
#define CONVRT_INPUT_CONVERSION_H_

#include "state/converter_state.h"
#include "stream/byte_stream.h"

namespace convrt {

/// One whole conversion from a source to a sink, knowing nothing of files or
/// terminals: the preamble, handed to the sink before the first input byte
/// is read, then the event stream of the whole log.
class Conversion {
 public:
  Conversion(ByteSource& input, ByteSink& output) : reader_(input), writer_(output) {}

  /// Converts to the end of the input; when it returns, every byte produced
  /// has reached the sink.
  void run();

  /// Hands the sink the bytes produced and not yet handed over: after a
  /// failure, so that the output holds everything produced before it.
  void flush() { writer_.flush(); }

 private:
  ByteReader reader_;
  ByteWriter writer_;
  ConverterState state_;
};

}  // namespace convrt

#endif  // CONVRT_INPUT_CONVERSION_H_
