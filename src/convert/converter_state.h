#ifndef CONVRT_CONVERT_CONVERTER_STATE_H_
#define CONVRT_CONVERT_CONVERTER_STATE_H_

#include <array>
#include <cstdint>

#include "format/event_codes.h"
#include "format/ym2612.h"

namespace convrt::convert {

/// A shadow copy of one port of the chip: the byte last written to each of
/// its 256 registers, or that byte masked in place by the frame step.
using RegisterBank = std::array<int16_t, 256>;

/// The eight values per channel that the frame step compares (the key state
/// lives apart in `ConverterState::key`, since the decoder writes it between
/// frames).
struct ChannelParams {
  int16_t period = 0;
  int16_t level = 0;
  int16_t attack = 0;
  int16_t decay1 = 0;
  int16_t decay2 = 0;
  int16_t sustain = 0;
  int16_t release = 0;

  friend bool operator==(const ChannelParams&, const ChannelParams&) = default;
};

/// The field of `ChannelParams` that holds each kind but the key.
inline constexpr std::array<int16_t ChannelParams::*, format::kEventKinds - 1> kValueFields = {
    &ChannelParams::period, &ChannelParams::level,   &ChannelParams::attack, &ChannelParams::decay1,
    &ChannelParams::decay2, &ChannelParams::sustain, &ChannelParams::release};

/// Per-channel working values of the frame step, as its last derivation of
/// each left them (a period held at its frame end is not derived).
struct ChannelScratch {
  int16_t fnum = 0;
  int16_t block = 0;  ///< Holds the block's multiplier once periods are computed.
  int16_t algorithm = 0;

  friend bool operator==(const ChannelScratch&, const ChannelScratch&) = default;
};

/// Everything that survives from one input byte to the next. Zero-filled at
/// creation and never reset. Per-channel arrays are indexed by channel number
/// from 1; index 0 is unused so that the code reads like the channel numbers.
struct ConverterState {
  RegisterBank bank0{};                              ///< Port 0: channels 1 to 3 and the key register 0x28.
  RegisterBank bank1{};                              ///< Port 1: channels 4 to 6.
  std::array<int16_t, format::kChannels + 1> key{};  ///< 0 off, 1 on.
  std::array<int16_t, format::kChannels + 1> key_previous{};  ///< Key state last written.
  std::array<ChannelScratch, format::kConvertedChannels + 1> scratch{};
  std::array<ChannelParams, format::kConvertedChannels + 1> current{};
  std::array<ChannelParams, format::kConvertedChannels + 1> previous{};  ///< Last written.
  int16_t idle_frames = 0;  ///< Unchanged frames not yet written, 0 to 30.

  friend bool operator==(const ConverterState&, const ConverterState&) = default;
};

/// The bank that holds channel `c` (1 to 6).
inline RegisterBank& bank_of(ConverterState& state, int c) {
  return format::port_of(c) == 0 ? state.bank0 : state.bank1;
}
inline const RegisterBank& bank_of(const ConverterState& state, int c) {
  return format::port_of(c) == 0 ? state.bank0 : state.bank1;
}

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_CONVERTER_STATE_H_
