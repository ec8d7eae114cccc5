#ifndef CONVRT_CONVERT_CONVERSION_H_
#define CONVRT_CONVERT_CONVERSION_H_

#include <optional>

#include "base/byte_reader.h"
#include "base/byte_source.h"
#include "base/byte_writer.h"
#include "convert/converter_state.h"
#include "convert/log_decoder.h"
#include "format/channel_choice.h"
#include "format/channel_filter.h"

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

/// The conversion in push form, for a log that is produced rather than read:
/// the log's bytes are written to it as they come, and `finish` ends the log.
/// The output is the same as `Conversion`'s over the same bytes, however they
/// are split; the preamble reaches the sink no later than the first block of
/// events. With a choice of channels, the log's writes are moved for it
/// first, so the stream holds the channels chosen.
class ConversionSink : public base::ByteSink {
 public:
  explicit ConversionSink(base::ByteSink& output, const format::ChannelChoice& channels = {});

  void write(const uint8_t* data, size_t size) override {
    if (moved_) [[unlikely]] {
      moved_->write(data, size);
    } else {
      feed_.write(data, size);
    }
  }
  /// Decodes what is left, with the log's implicit frame end, and hands the
  /// sink every byte produced.
  void finish();

 private:
  base::ByteWriter writer_;
  ConverterState state_;
  LogDecoder::ByteFeed feed_;
  std::optional<format::ChannelFilter> moved_;  ///< Unless every channel stays in place.
};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_CONVERSION_H_
