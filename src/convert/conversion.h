#ifndef CONVRT_CONVERT_CONVERSION_H_
#define CONVRT_CONVERT_CONVERSION_H_

#include "convert/converter_state.h"
#include "base/byte_source.h"

namespace convrt {

/// One whole conversion from a source to a sink, knowing nothing of files or
/// terminals: the preamble, handed to the sink before the first input byte
/// is read, then the event stream of the whole log. Before each read of the
/// source, the sink gets every byte produced so far, so a log fed live shows
/// its events as they come, and output stops short only of what the input not
/// yet read would make.
class Conversion {
 public:
  Conversion(ByteSource& input, ByteSink& output)
      : writer_(output), source_(input, writer_), reader_(source_) {}

  /// Converts to the end of the input; when it returns, every byte produced
  /// has reached the sink.
  void run();

  /// Hands the sink the bytes produced and not yet handed over: after a
  /// failure, so that the output holds everything produced before it.
  void flush() { writer_.flush(); }

 private:
  /// The input, flushing the output before each of its reads.
  class FlushingSource : public ByteSource {
   public:
    FlushingSource(ByteSource& input, ByteWriter& output) : input_(input), output_(output) {}
    size_t read(uint8_t* data, size_t capacity) override {
      output_.flush();
      return input_.read(data, capacity);
    }

   private:
    ByteSource& input_;
    ByteWriter& output_;
  };

  ByteWriter writer_;
  FlushingSource source_;
  ByteReader reader_;
  ConverterState state_;
};

}  // namespace convrt

#endif  // CONVRT_CONVERT_CONVERSION_H_
