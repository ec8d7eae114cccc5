#include "batch/census.h"

#include "format/gym_command.h"
#include "format/ym2612.h"

namespace convrt::batch {

namespace {

constexpr uint8_t kDacSwitchRegister = 0x2B;

/// Whether a write to `reg` of `port` sets something of channel 6: its
/// operators (0x30 to 0x9F), its frequency (0xA2, 0xA6) or its algorithm
/// and panning (0xB2, 0xB6); all of them on port 1, at channel-in-port 2.
constexpr bool sets_channel6(int port, int reg) {
  return port == 1 && reg >= 0x30 && reg < 0xB8 && (reg & 3) == 2 && (reg < 0xA8 || reg >= 0xB0);
}

}  // namespace

void Census::write(const uint8_t* data, size_t size) {
  next_.write(data, size);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = data[i];
    if (!started_) {
      started_ = true;
      if (byte == format::kHeaderMark) {
        header_left_ = format::kHeaderSize - 1;
        continue;
      }
    }
    if (header_left_ > 0) {
      --header_left_;
      continue;
    }
    command_[static_cast<size_t>(have_++)] = byte;
    if (have_ == format::kGymCommandShapes[command_[0]].length) {
      count(command_.data());
      have_ = 0;
    }
  }
}

void Census::count(const uint8_t* command) {
  switch (command[0]) {
    case format::kWritePsg:
      ++left_out_.psg;
      return;
    case format::kWritePort0:
    case format::kWritePort1: {
      const int port = command[0] - format::kWritePort0;
      const int reg = command[1];
      if (sets_channel6(port, reg)) {
        ++left_out_.channel6;
      } else if (port == 0 && reg == format::kSampleRegister) {
        ++left_out_.dac_samples;
      } else if (port == 0 && reg == kDacSwitchRegister) {
        ++left_out_.dac_switch;
      } else if (port == 0 && reg == format::kKeyRegister) {
        const auto key = format::decode_key_write(command[2]);
        left_out_.channel6 += key && key->channel == format::kChannels ? 1 : 0;
      }
      return;
    }
    default:
      return;
  }
}

std::string describe(const LeftOut& left_out) {
  const auto counted = [](uint64_t n, const char* what) { return std::to_string(n) + " " + what; };
  return counted(left_out.channel6, "channel-6 writes, ") + counted(left_out.dac_samples, "DAC samples, ") +
         counted(left_out.dac_switch, "DAC switch writes, ") + counted(left_out.psg, "PSG writes");
}

}  // namespace convrt::batch
