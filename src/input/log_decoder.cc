#include "input/log_decoder.h"

#include "convert/frame_converter.h"

namespace convrt {

void LogDecoder::decode_key(ConverterState& state, int value) {
  const int field = value & 7;
  if (field == 7) {
    return;
  }
  const int c = field < 4 ? field + 1 : field;
  if ((value & 0xF0) != 0) {
    state.key_previous[c] = 0;  // forces a key-on event even when already on
    state.key[c] = 1;
  } else {
    state.key[c] = 0;
  }
}

void LogDecoder::decode(ConverterState& state, ByteReader& input, ByteWriter& output) {
  uint8_t command = input.next();
  if (command == kHeaderMark) {
    for (int i = 1; i < kHeaderSize; ++i) {
      input.next();
    }
    command = input.next();
  }
  for (;;) {
    switch (command) {
      case kFrameEnd:
        FrameConverter::step(state, output);
        break;
      case kWritePort0:
      case kWritePort1: {
        const uint8_t reg = input.next();
        const uint8_t value = input.next();
        (command == kWritePort0 ? state.bank0 : state.bank1)[reg] = value;
        if (reg == kKeyRegister) {
          decode_key(state, state.bank0[kKeyRegister]);
        }
        break;
      }
      case kWritePsg:
        input.next();
        break;
      default:
        break;
    }
    if (input.exhausted()) {
      return;
    }
    command = input.next();
  }
}

}  // namespace convrt
