/*
 * Sorts a log's commands, one at a time as they are read, into counts of what the event stream
 * drops, then words those counts for the verbose line. A command raises one count at most.
 */
#include "batch/census.h"

#include "base/text_format.h"
#include "format/gym_command.h"
#include "format/ym2612.h"

namespace convrt::batch {

void Census::command(const format::GymCommand& command) {
  switch (command.code) {
    case format::kWritePsg:
      ++left_out_.psg;
      return;
    case format::kWritePort0:
    case format::kWritePort1: {
      const int port = command.code - format::kWritePort0;
      const int reg = command.reg;
      if (format::channel_of_register(port, reg) == left_out_.channel) {
        ++left_out_.channel_writes;
      } else if (port == 0 && reg == format::kSampleRegister) {
        ++left_out_.dac_samples;
      } else if (port == 0 && reg == format::kDacEnableRegister) {
        ++left_out_.dac_switch;
      } else if (port == 0 && reg == format::kKeyRegister) {
        // Key writes for every channel go to port 0, so the channel comes from the value: with
        // channel 6 left out, F6 and 06 count, F2 does not. A value that decodes to no channel
        // adds nothing.
        const auto key = format::decode_key_write(command.value);
        left_out_.channel_writes += key && key->channel == left_out_.channel ? 1 : 0;
      }
      return;
    }
    default:
      return;
  }
}

std::string describe(const LeftOut& left_out) {
  const std::string channel = "channel-" + std::to_string(left_out.channel) + " write";
  return base::counted(left_out.channel_writes, channel, channel + "s") + ", " +
         base::counted(left_out.dac_samples, "DAC sample", "DAC samples") + ", " +
         base::counted(left_out.dac_switch, "DAC switch write", "DAC switch writes") + ", " +
         base::counted(left_out.psg, "PSG write", "PSG writes");
}

}  // namespace convrt::batch
