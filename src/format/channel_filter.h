#ifndef CONVRT_FORMAT_CHANNEL_FILTER_H_
#define CONVRT_FORMAT_CHANNEL_FILTER_H_

#include <cstddef>
#include <cstdint>

#include "base/byte_source.h"
#include "base/byte_writer.h"
#include "format/channel_choice.h"
#include "format/gym_command_splitter.h"

namespace convrt::format {

/// Passes a log's bytes on to `next`, fed in pieces of any size, with the
/// writes moved as `choice` moves them, so that converting what it passes
/// on gives the stream of the chosen channels. A header passes unchanged, as
/// does the command the end cuts: no frame follows it, so what it writes is
/// never converted, and cut it keeps the log from ending with a frame end.
class ChannelFilter : public base::ByteSink {
 public:
  /// Which of channel 6's key-ons are passed on.
  enum class Channel6KeyOns : uint8_t {
    kAll,
    /// Those written while the DAC is off: the others select no channel,
    /// so that the stream channel it fills counts only its FM notes.
    kFmOnly,
  };

  ChannelFilter(base::ByteSink& next, const ChannelChoice& choice,
                Channel6KeyOns key_ons = Channel6KeyOns::kAll)
      : choice_(choice), fm_only_(key_ons == Channel6KeyOns::kFmOnly), writer_(next) {}
  void write(const uint8_t* data, size_t size) override;
  /// The log has ended: hands `next` what is left.
  void finish();

 private:
  /// Gives a key-on of channel 6 written with the DAC on field 7.
  void drop_sampled_key_on(uint8_t* command);

  ChannelChoice choice_;
  bool fm_only_;
  bool dac_on_ = false;
  GymCommandSplitter splitter_;
  base::ByteWriter writer_;
};

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_CHANNEL_FILTER_H_
