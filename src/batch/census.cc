#include "batch/census.h"

#include "base/text_format.h"
#include "format/gym_command.h"
#include "format/ym2612.h"

namespace convrt::batch {

namespace {

/// Whether a write to `reg` of `port` sets something of channel 6: its
/// operators (0x30 to 0x9F), its frequency (0xA2, 0xA6) or its algorithm
/// and panning (0xB2, 0xB6); all of them on port 1, at channel-in-port 2.
constexpr bool sets_channel6(int port, int reg) {
  return port == 1 && reg >= 0x30 && reg < 0xB8 && (reg & 3) == 2 && (reg < 0xA8 || reg >= 0xB0);
}

}  // namespace

void Census::command(const format::GymCommand& command) {
  switch (command.code) {
    case format::kWritePsg:
      ++left_out_.psg;
      return;
    case format::kWritePort0:
    case format::kWritePort1: {
      const int port = command.code - format::kWritePort0;
      const int reg = command.reg;
      if (sets_channel6(port, reg)) {
        ++left_out_.channel6;
      } else if (port == 0 && reg == format::kSampleRegister) {
        ++left_out_.dac_samples;
      } else if (port == 0 && reg == format::kDacEnableRegister) {
        ++left_out_.dac_switch;
      } else if (port == 0 && reg == format::kKeyRegister) {
        const auto key = format::decode_key_write(command.value);
        left_out_.channel6 += key && key->channel == format::kChannels ? 1 : 0;
      }
      return;
    }
    default:
      return;
  }
}

std::string describe(const LeftOut& left_out) {
  return base::counted(left_out.channel6, "channel-6 write", "channel-6 writes") + ", " +
         base::counted(left_out.dac_samples, "DAC sample", "DAC samples") + ", " +
         base::counted(left_out.dac_switch, "DAC switch write", "DAC switch writes") + ", " +
         base::counted(left_out.psg, "PSG write", "PSG writes");
}

}  // namespace convrt::batch
