#ifndef CONVRT_CONVERT_CONVERSION_H_
#define CONVRT_CONVERT_CONVERSION_H_

#include "base/byte_reader.h"
#include "base/byte_source.h"
#include "base/byte_writer.h"
#include "convert/converter_state.h"

namespace convrt::convert {

/// One whole conversion from a source to a sink, knowing nothing of files or
/// terminals: the preamble, handed to the sink before the first input byte
/// is read, then the event stream of the whole log. Before each read of the
/// source, the sink gets every byte produced so far, so a log fed live shows
/// its events as they come, and output stops short only of what the input not
/// yet read would make.
class Conversion {
 public:
  Conversion(base::ByteSource& input, base::ByteSink& output)
      : writer_(output), source_(input, writer_), reader_(source_) {}

  /// Converts to the end of the input; when it returns, every byte produced
  /// has reached the sink.
  void run();

  /// Hands the sink the bytes produced and not yet handed over: after a
  /// failure, so that the output holds everything produced before it.
  void flush() { writer_.flush(); }

 private:
  /// The input, flushing the output before each of its reads.
  class FlushingSource : public base::ByteSource {
   public:
    FlushingSource(base::ByteSource& input, base::ByteWriter& output) : input_(input), output_(output) {}
    size_t read(uint8_t* data, size_t capacity) override {
      output_.flush();
      return input_.read(data, capacity);
    }

   private:
    base::ByteSource& input_;
    base::ByteWriter& output_;
  };

  base::ByteWriter writer_;
  FlushingSource source_;
  base::ByteReader reader_;
  ConverterState state_;
};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_CONVERSION_H_
