#ifndef CONVRT_DUMP_CHANNEL_COUNTS_H_
#define CONVRT_DUMP_CHANNEL_COUNTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>

#include "base/byte_source.h"
#include "dump/converted_log.h"
#include "format/channel_choice.h"
#include "format/ym2612.h"

namespace convrt::dump {

/// What one of the log's FM channels plays, as the stream holds it when the
/// channel is chosen.
struct LogChannel {
  uint64_t notes = 0;     ///< Key-ons.
  uint64_t fm_notes = 0;  ///< Key-ons written while the DAC is off: all of them but channel 6's.
  /// The lowest and highest period that sounds; 0 for none.
  int lowest_period = 0;
  int highest_period = 0;
};

/// The log's FM channels 1 to 6, [1] to [6], and the frames with the DAC on,
/// in which channel 6 played samples.
struct LogChannels {
  std::array<LogChannel, format::kChannels + 1> channels{};
  uint64_t dac_frames = 0;
};

/// Fed a log's commands (as `--raw-log` writes them, or a VGM's commands),
/// converts them as they come for each of the log's channels, so that each
/// is counted as the stream holds it when chosen: channels 1 to 5 in place,
/// channel 6 moved into the stream's first channel, with all its key-ons and
/// with those written while the DAC is on left out.
class ChannelCounter : public LogReader {
 public:
  ChannelCounter();
  ~ChannelCounter() override;
  ChannelCounter(const ChannelCounter&) = delete;
  ChannelCounter& operator=(const ChannelCounter&) = delete;

  void write(const uint8_t* data, size_t size) override;
  void command(uint64_t offset, const uint8_t* bytes, size_t size, int stream) override;
  void stream_run(uint64_t offset, const format::StreamRun& run) override;
  /// The log has ended.
  LogChannels finish();

 private:
  struct Conversion;
  std::array<std::unique_ptr<Conversion>, 3> conversions_;
};

/// Writes the counts under a log's summary, and ends with a suggestion when
/// channel 6, left out of `chosen`, plays more FM notes than one of the
/// channels chosen: the list with channel 6 in that channel's place.
void write_log_channels(const LogChannels& counts, const format::ChannelChoice& chosen, std::ostream& out);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_CHANNEL_COUNTS_H_
