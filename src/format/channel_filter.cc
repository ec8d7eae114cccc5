#include "format/channel_filter.h"

namespace convrt::format {

void ChannelFilter::write(const uint8_t* data, size_t size) {
  splitter_.feed(
      data, size,
      [this](const uint8_t* header, size_t n) {
        for (size_t i = 0; i < n; ++i) {
          writer_.put(header[i]);
        }
      },
      [this](const uint8_t* bytes) {
        const size_t length = kGymCommandShapes[bytes[0]].length;
        uint8_t command[3] = {bytes[0], length > 1 ? bytes[1] : uint8_t{0},
                              length > 2 ? bytes[2] : uint8_t{0}};
        if (length == 3) {
          if (fm_only_) {
            drop_sampled_key_on(command);
          }
          if (!choice_.move(command)) {
            return;
          }
        }
        uint8_t* at = writer_.claim(length);
        for (size_t i = 0; i < length; ++i) {
          at[i] = command[i];
        }
        writer_.commit(at + length);
      });
}

void ChannelFilter::drop_sampled_key_on(uint8_t* command) {
  if (command[0] != kWritePort0) {
    return;
  }
  if (command[1] == kDacEnableRegister) {
    dac_on_ = (command[2] & 0x80) != 0;
  } else if (command[1] == kKeyRegister && dac_on_) {
    const auto key = decode_key_write(command[2]);
    if (key && key->on && key->channel == kChannels) {
      command[2] = static_cast<uint8_t>((command[2] & ~7) | kNoKeyChannel);
    }
  }
}

void ChannelFilter::finish() {
  const uint8_t* cut = splitter_.cut();
  for (size_t i = 0; i < splitter_.cut_size(); ++i) {
    writer_.put(cut[i]);
  }
  writer_.flush();
}

}  // namespace convrt::format
