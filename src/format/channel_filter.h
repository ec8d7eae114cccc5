#ifndef CONVRT_FORMAT_CHANNEL_FILTER_H_
#define CONVRT_FORMAT_CHANNEL_FILTER_H_

#include <cstddef>
#include <cstdint>

#include "base/byte_source.h"
#include "base/byte_writer.h"
#include "format/channel_choice.h"
#include "format/gym_command.h"
#include "format/gym_command_pieces.h"
#include "format/gym_command_sink.h"
#include "format/gym_header.h"

namespace convrt::format {

/// Passes a log on with its writes moved as `choice` moves them, so that
/// converting what it passes on gives the stream of the chosen channels: a
/// log's bytes, fed in pieces of any size, to `next`, each piece's as it
/// comes; the commands of a log read into commands (a VGM) to
/// `next_commands`. A header passes unchanged. A command the end cuts passes
/// as its command byte alone: no frame follows it, so what it writes is
/// never converted, and cut it keeps the log from ending with a frame end.
class ChannelFilter : public base::ByteSink, public GymCommandSink {
 public:
  /// Which of channel 6's key-ons are passed on.
  enum class Channel6KeyOns : uint8_t {
    kAll,
    /// Those written while the DAC is off: the others select no channel,
    /// so that the stream channel it fills counts only its FM notes.
    kFmOnly,
  };

  ChannelFilter(base::ByteSink& next, GymCommandSink& next_commands, const ChannelChoice& choice,
                Channel6KeyOns key_ons = Channel6KeyOns::kAll)
      : choice_(choice),
        fm_only_(key_ons == Channel6KeyOns::kFmOnly),
        writer_(next),
        next_commands_(&next_commands),
        pieces_(*this) {}
  /// For a log's bytes alone: its commands are not to be handed over.
  ChannelFilter(base::ByteSink& next, const ChannelChoice& choice,
                Channel6KeyOns key_ons = Channel6KeyOns::kAll)
      : choice_(choice),
        fm_only_(key_ons == Channel6KeyOns::kFmOnly),
        writer_(next),
        next_commands_(nullptr),
        pieces_(*this) {}

  void write(const uint8_t* data, size_t size) override;
  void command(uint64_t offset, const uint8_t* bytes, size_t size, int stream) override;
  void stream_run(uint64_t offset, const StreamRun& run) override;
  /// The log has ended: hands `next` what is left.
  void finish();

  /// For `GymCommandPieces`: the commands of a piece of the log's bytes.
  const uint8_t* walk(const uint8_t* p, const uint8_t* limit);
  void take(const GymCommand& command);

 private:
  /// `command` (its code, register and value) as the choice moves it; false
  /// when it is left out.
  bool move(uint8_t* command);
  /// Passes on a whole command of `length` bytes, moved.
  void put(const uint8_t* bytes, size_t length);

  ChannelChoice choice_;
  bool fm_only_;
  bool dac_on_ = false;
  base::ByteWriter writer_;
  GymCommandSink* next_commands_;
  GymHeaderSkip header_;
  GymCommandPieces<ChannelFilter> pieces_;
};

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_CHANNEL_FILTER_H_
