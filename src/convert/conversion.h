#ifndef CONVRT_CONVERT_CONVERSION_H_
#define CONVRT_CONVERT_CONVERSION_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/byte_source.h"
#include "base/byte_writer.h"
#include "convert/converter_state.h"
#include "convert/log_feed.h"
#include "format/channel_choice.h"
#include "format/channel_filter.h"
#include "format/gym_command_sink.h"

namespace convrt::convert {

/// One whole conversion of a log to its output, knowing nothing of files or
/// terminals: the log's bytes are written to it as they come, in pieces of
/// any size, or its commands handed over one by one (as a VGM's), and
/// `finish` ends the log. The output is the preamble, then the event stream
/// of the whole log; it is the same however the log is split, and the same
/// for commands as for their bytes.
class ConversionSink : public base::ByteSink, public format::GymCommandSink {
 public:
  /// The preamble is produced at once, and reaches the sink at the first
  /// flush or with the first block of events.
  /// With a choice of channels, the log's writes are moved for it first, so
  /// that the stream holds the channels chosen.
  explicit ConversionSink(base::ByteSink& output, const format::ChannelChoice& channels = {});

  void write(const uint8_t* data, size_t size) override {
    if (moved_) [[unlikely]] {
      moved_->write(data, size);
    } else {
      feed_.write(data, size);
    }
  }
  void command(uint64_t offset, const uint8_t* bytes, size_t size, int stream) override {
    if (moved_) [[unlikely]] {
      moved_->command(offset, bytes, size, stream);
    } else {
      feed_.command(bytes, size);
    }
  }
  void stream_run(uint64_t offset, const format::StreamRun& run) override {
    if (moved_) [[unlikely]] {
      moved_->stream_run(offset, run);
    } else {
      feed_.stream_run(run);
    }
  }
  /// Bounds the frame ends of the log's bytes written from now on by `most`,
  /// the first past it refused with `format::FrameBoundPassed`; false, and
  /// no bound, when the log's writes are moved for a choice of channels (the
  /// frames are then to be counted before).
  bool bound_frames(uint64_t most) {
    if (moved_) {
      return false;
    }
    feed_.bound_frames(most);
    return true;
  }
  /// Decodes what is left, with the log's implicit frame end, and hands the
  /// sink every byte produced.
  void finish();

  /// Hands the sink the bytes produced and not yet handed over: before the
  /// next piece of a log fed live, or after a failure, so that the output
  /// holds everything produced before it.
  void flush() { writer_.flush(); }

  /// Converts the whole of `input`, read a block at a time and written here,
  /// then finishes. Before each read the sink gets every byte produced so
  /// far, so a log fed live shows its events as they come, and output stops
  /// short only of what the input not yet read would make.
  void convert_all(base::ByteSource& input);

  /// The frames the output represents so far: each record and the unchanged
  /// frames before it, 31 for an idle marker; the unchanged frames after the
  /// last of them are not written.
  [[nodiscard]] uint64_t frames() const { return feed_.frames() - static_cast<uint64_t>(state_.idle_frames); }

 private:
  /// The commands the filter passes on, to the decoding.
  class FeedCommands : public format::GymCommandSink {
   public:
    explicit FeedCommands(LogFeed& feed) : feed_(feed) {}
    void command(uint64_t /*offset*/, const uint8_t* bytes, size_t size, int /*stream*/) override {
      feed_.command(bytes, size);
    }
    void stream_run(uint64_t /*offset*/, const format::StreamRun& run) override { feed_.stream_run(run); }

   private:
    LogFeed& feed_;
  };

  base::ByteWriter writer_;
  ConverterState state_;
  LogFeed feed_;
  FeedCommands feed_commands_{feed_};
  std::optional<format::ChannelFilter> moved_;  ///< Unless every channel stays in place.
};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_CONVERSION_H_
