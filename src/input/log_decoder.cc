#include "input/log_decoder.h"

#include "convert/frame_converter.h"
#include "convert/register_effects.h"
#include "input/chip_registers.h"
#include "input/command_reader.h"

namespace convrt {

int LogDecoder::decode_key(ConverterState& state, int value) {
  const auto key = decode_key_write(value);
  if (!key) {
    return 0;
  }
  if (key->on) {
    state.key_previous[key->channel] = 0;  // forces a key-on event even when already on
    state.key[key->channel] = 1;
  } else {
    state.key[key->channel] = 0;
  }
  return key->channel;
}

namespace {

/// Stores a register write as the frame step would leave it (rates masked in
/// place) and returns what it makes stale for the frame step.
template <int kPort>
inline StaleSet write_register(ConverterState& state, uint8_t reg, uint8_t value) {
  const RegisterEffect& effect = kRegisterEffects[kPort][reg];
  (kPort == 0 ? state.bank0 : state.bank1)[reg] = static_cast<int16_t>(value & effect.mask);
  if (reg == kKeyRegister) [[unlikely]] {
    // Port 0's value, for either port. Channel 6 is never converted.
    const int c = LogDecoder::decode_key(state, state.bank0[kKeyRegister]);
    return c >= 1 && c <= kConvertedChannels ? StaleSet::of(StaleSet::kKey, c) : StaleSet();
  }
  return effect.stale;
}

}  // namespace

void LogDecoder::decode(ConverterState& state, ByteReader& input, ByteWriter& output) {
  FrameConverter frames;
  CommandReader commands(input);
  Command command;
  while (commands.next(command)) {
    switch (command.code) {
      case kFrameEnd:
        frames.step(state, output);
        break;
      case kWritePort0:
        if (command.reg == kSampleRegister) {
          // Sampled drums: one write a sample, often hundreds in a row. Only
          // the last value of a run stays, and the register touches no channel.
          commands.skip_overwritten(command);
        }
        frames.mark_written(write_register<0>(state, command.reg, command.value));
        break;
      case kWritePort1:
        frames.mark_written(write_register<1>(state, command.reg, command.value));
        break;
      default:  // a PSG write, or a byte that is not a command
        break;
    }
  }
}

}  // namespace convrt
