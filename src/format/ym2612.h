#ifndef CONVRT_FORMAT_YM2612_H_
#define CONVRT_FORMAT_YM2612_H_

#include <cassert>
#include <cstdint>
#include <optional>

namespace convrt::format {

/// Channels 1 to 6: 1 to 3 on port 0, 4 to 6 on port 1.
inline constexpr int kChannels = 6;

/// The port (0 or 1) that holds channel `c` (1 to 6): channels 1 to 3 are
/// port 0's, 4 to 6 port 1's.
constexpr int port_of(int c) {
  assert(c >= 1 && c <= kChannels);
  return c <= 3 ? 0 : 1;
}

/// The channel-in-port number k (0 to 2) of channel `c` (1 to 6).
constexpr int channel_in_port(int c) { return c - 1 - 3 * port_of(c); }

/// The channel (1 to 6) of channel-in-port `k` (0 to 2) of `port`.
constexpr int channel_of(int port, int k) {
  assert((port == 0 || port == 1) && k >= 0 && k <= 2);
  return 3 * port + k + 1;
}

/// The key on/off register of port 0. A write through port 1 is stored in
/// port 1's bank but keys by port 0's value, repeating its last key write.
inline constexpr uint8_t kKeyRegister = 0x28;
/// The sample register of port 0, written once per sample of a sampled drum.
inline constexpr uint8_t kSampleRegister = 0x2A;
/// Port 0's register whose top bit hands channel 6 to the samples.
inline constexpr uint8_t kDacEnableRegister = 0x2B;

/// The channel (1 to 6) whose operator or channel register `reg` of `port`
/// is: 0x30 to 0x9F, 0xA0 to 0xA6 and 0xB0 to 0xB6, by their low two bits,
/// the channel-in-port (3 names none). 0 for any other register, channel 3's
/// extra frequencies 0xA8 to 0xAE among them.
constexpr int channel_of_register(int port, int reg) {
  const bool channel_register = (reg >= 0x30 && reg < 0xA8) || (reg >= 0xB0 && reg < 0xB8);
  return channel_register && (reg & 3) != 3 ? channel_of(port, reg & 3) : 0;
}

/// The key register's channel field that selects channel `c` (1 to 6); 4
/// for channel 4, which 3 selects too.
constexpr int key_field_of(int c) { return c <= 3 ? c - 1 : c; }
/// The channel field that selects no channel.
inline constexpr int kNoKeyChannel = 7;

/// What one value of the key register does.
struct KeyWrite {
  int channel;  ///< 1 to 6.
  bool on;
};

/// The channel field is the value's low three bits: 0 to 3 select channels 1
/// to 4 (so 3 acts as 4), 4 to 6 select channels 4 to 6, and 7 none. Any of
/// the four high bits set means key on.
constexpr std::optional<KeyWrite> decode_key_write(int value) {
  const int field = value & 7;
  if (field == 7) {
    return std::nullopt;
  }
  return KeyWrite{field < 4 ? field + 1 : field, (value & 0xF0) != 0};
}

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_YM2612_H_
