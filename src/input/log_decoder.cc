#include "input/log_decoder.h"

#include <bit>
#include <cstring>

#include "convert/frame_converter.h"
#include "convert/register_map.h"

namespace convrt {

int LogDecoder::decode_key(ConverterState& state, int value) {
  const int field = value & 7;
  if (field == 7) {
    return 0;
  }
  const int c = field < 4 ? field + 1 : field;
  if ((value & 0xF0) != 0) {
    state.key_previous[c] = 0;  // forces a key-on event even when already on
    state.key[c] = 1;
  } else {
    state.key[c] = 0;
  }
  return c;
}

namespace {

/// Stores a register write as the frame step would leave it (rates masked in
/// place) and returns what it makes stale for the frame step.
template <int kPort>
inline uint32_t write_register(ConverterState& state, uint8_t reg, uint8_t value) {
  const RegisterEffect effect = kRegisterEffects[kPort][reg];
  (kPort == 0 ? state.bank0 : state.bank1)[reg] = static_cast<int16_t>(value & effect.mask);
  if (reg == kKeyRegister) [[unlikely]] {
    // Port 0's value, for either port. Channel 6 is never converted.
    const int c = LogDecoder::decode_key(state, state.bank0[kKeyRegister]);
    return c >= 1 && c <= kConvertedChannels ? 1U << (c - 1 + kKeyShift) : 0;
  }
  return effect.stale;
}

/// Runs one command whose byte has been read, reading its operands one at a
/// time (past the end they read as 0).
void run_command(uint8_t command, ConverterState& state, FrameConverter& frames, ByteReader& input,
                 ByteWriter& output) {
  switch (command) {
    case kFrameEnd:
      frames.step(state, output);
      break;
    case kWritePort0:
    case kWritePort1: {
      const uint8_t reg = input.next();
      const uint8_t value = input.next();
      frames.note(command == kWritePort0 ? write_register<0>(state, reg, value)
                                         : write_register<1>(state, reg, value));
      break;
    }
    case kWritePsg:
      input.next();
      break;
    default:
      break;
  }
}

/// Is the command at `p` a write to the sample register of port 0? One load
/// and one compare of its first two bytes.
inline bool is_sample_write(const uint8_t* p) {
  uint16_t head = 0;
  std::memcpy(&head, p, sizeof head);
  constexpr uint16_t kSampleWrite = std::endian::native == std::endian::little
                                        ? kWritePort0 | kSampleRegister << 8
                                        : kWritePort0 << 8 | kSampleRegister;
  return head == kSampleWrite;
}

/// Runs whole commands straight from the reader's block while the longest
/// command surely fits in what is left, so that no byte needs its own end
/// test. No read goes past the end here, so the end test after each command
/// always passes. This is the loop that almost every byte goes through.
inline void run_buffered_commands(ConverterState& state, FrameConverter& frames, ByteReader& input,
                                  ByteWriter& output) {
  const size_t available = input.buffered();
  if (available < 3) {
    return;
  }
  const uint8_t* const start = input.cursor();
  const uint8_t* const limit = start + available - 2;
  const uint8_t* p = start;
  uint32_t stale = 0;
  while (p < limit) {
    const uint8_t command = p[0];
    if (is_sample_write(p)) {
      // Sampled drums: one write a sample, often hundreds in a row. Only the
      // last value of a run stays, and the register touches no channel.
      do {
        p += 3;
      } while (p < limit && is_sample_write(p));
      state.bank0[kSampleRegister] = p[-1];
    } else if (command == kWritePort0) {
      stale |= write_register<0>(state, p[1], p[2]);
      p += 3;
    } else if (command == kWritePort1) {
      stale |= write_register<1>(state, p[1], p[2]);
      p += 3;
    } else if (command == kFrameEnd) {
      frames.note(stale);
      stale = 0;
      frames.step(state, output);
      p += 1;
    } else {
      p += command == kWritePsg ? 2 : 1;
    }
  }
  frames.note(stale);
  input.advance(static_cast<size_t>(p - start));
}

}  // namespace

void LogDecoder::decode(ConverterState& state, ByteReader& input, ByteWriter& output) {
  FrameConverter frames;
  uint8_t command = input.next();
  if (command == kHeaderMark) {
    for (int i = 1; i < kHeaderSize; ++i) {
      input.next();
    }
    command = input.next();
  }
  for (;;) {
    run_command(command, state, frames, input, output);
    if (input.exhausted()) {
      return;
    }
    run_buffered_commands(state, frames, input, output);
    command = input.next();
  }
}

}  // namespace convrt
