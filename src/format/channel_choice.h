#ifndef CONVRT_FORMAT_CHANNEL_CHOICE_H_
#define CONVRT_FORMAT_CHANNEL_CHOICE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/event_codes.h"
#include "format/gym_command.h"
#include "format/ym2612.h"

namespace convrt::format {

/// What a list of channels must be, for the programs' refusals.
inline constexpr const char* kChannelListRule = "five different channels from 1 to 6, as 1,2,3,4,6";

/// The log's FM channels that fill the stream's channels 1 to 5, in order:
/// five different channels from 1 to 6. The converter converts the log's
/// channels 1 to 5 in place, so a choice is carried out on the log's writes
/// before the conversion (`move`): each write of a chosen channel is made to
/// the port and channel-in-port of the stream channel it fills.
class ChannelChoice {
 public:
  using List = std::array<int, kConvertedChannels>;

  /// Channels 1 to 5 in place: the stream as the converter makes it.
  ChannelChoice() : ChannelChoice(List{1, 2, 3, 4, 5}) {}
  /// `list` holds five different channels from 1 to 6.
  explicit ChannelChoice(const List& list);

  /// Reads a list such as "1,2,3,4,6"; throws base::UsageError saying why
  /// for anything but five different channels from 1 to 6 between commas.
  static ChannelChoice parse(std::string_view text);

  [[nodiscard]] const List& list() const { return list_; }
  /// Whether every channel stays in place: the converter's own stream.
  [[nodiscard]] bool in_place() const;
  /// The stream channel (1 to 5) that log channel `c` (1 to 6) fills; 0
  /// when it is left out.
  [[nodiscard]] int place_of(int c) const { return place_[c]; }
  /// The one log channel left out.
  [[nodiscard]] int left_out() const;
  /// "1,2,3,4,6".
  [[nodiscard]] std::string text() const;

  /// Carries the choice out on one whole register write, `bytes` being its
  /// command (1 or 2), register and value: a write of a chosen channel's
  /// operator or channel register goes to the port and register of its
  /// place, and a key write through port 0 gets the channel field of its
  /// place. A key write of a channel left out keeps field 7, which selects
  /// no channel, so that a later key write through port 1, which repeats
  /// port 0's last one, strikes no other channel; the channel's other
  /// writes are left out (false). Any other write passes unchanged.
  bool move(uint8_t* bytes) const {
    const int port = bytes[0] - kWritePort0;
    const int reg = bytes[1];
    if (reg == kKeyRegister) {
      if (const std::optional<KeyWrite> key = decode_key_write(bytes[2]); key && port == 0) {
        const int place = place_[key->channel];
        bytes[2] = static_cast<uint8_t>((bytes[2] & ~7) | (place == 0 ? kNoKeyChannel : key_field_of(place)));
      }
      return true;
    }
    const int channel = channel_of_register(port, reg);
    if (channel == 0) {
      return true;
    }
    const int place = place_[channel];
    if (place == 0) {
      return false;
    }
    bytes[0] = static_cast<uint8_t>(kWritePort0 + port_of(place));
    bytes[1] = static_cast<uint8_t>((reg & ~3) | channel_in_port(place));
    return true;
  }

  friend bool operator==(const ChannelChoice& a, const ChannelChoice& b) { return a.list_ == b.list_; }

 private:
  List list_;
  std::array<int, kChannels + 1> place_{};
};

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_CHANNEL_CHOICE_H_
