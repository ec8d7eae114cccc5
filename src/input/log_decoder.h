#ifndef CONVRT_INPUT_LOG_DECODER_H_
#define CONVRT_INPUT_LOG_DECODER_H_

#include <cstdint>

#include "input/byte_stream.h"
#include "state/converter_state.h"

namespace convrt {

/// Commands of the register log.
enum LogCommand : uint8_t {
  kFrameEnd = 0,
  kWritePort0 = 1,  ///< Register number, value.
  kWritePort1 = 2,  ///< Register number, value.
  kWritePsg = 3,    ///< One value, not converted.
};

/// A first byte "G" starts a header of this many bytes, skipped unread.
inline constexpr int kHeaderSize = 256;
inline constexpr uint8_t kHeaderMark = 'G';
/// The key on/off register of port 0.
inline constexpr uint8_t kKeyRegister = 0x28;
/// The sample register of port 0, written once per sample of a sampled drum.
inline constexpr uint8_t kSampleRegister = 0x2A;

/// Turns the register log into effects on the state, running the frame step
/// at every frame end.
struct LogDecoder {
  /// Decodes from the first byte to the end. The end is tested only after a
  /// whole command, so every input ends with one implicit frame end (the read
  /// past the end yields 0) unless it is cut inside a command.
  static void decode(ConverterState& state, ByteReader& input, ByteWriter& output);

  /// Applies a write of `value` to register 0x28 of port 0: key on or off for
  /// the channel of its low three bits (3 acts as 4, 7 selects none). Returns
  /// the channel, or 0 for none.
  static int decode_key(ConverterState& state, int value);
};

}  // namespace convrt

#endif  // CONVRT_INPUT_LOG_DECODER_H_
