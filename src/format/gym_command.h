#ifndef CONVRT_FORMAT_GYM_COMMAND_H_
#define CONVRT_FORMAT_GYM_COMMAND_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace convrt::format {

/// Command bytes of the register log. Any other byte, 4 to 255, is not a
/// command and is taken alone.
enum GymCommandCode : uint8_t {
  kFrameEnd = 0,
  kWritePort0 = 1,  ///< Register number, value.
  kWritePort1 = 2,  ///< Register number, value.
  kWritePsg = 3,    ///< One value, not converted.
};

/// How a byte in command position is read, as a table so that walking the
/// commands does not branch on each kind: its length, and for a write its
/// port (`kNoPort` for the others, whose register then reads as 0).
struct alignas(4) GymCommandShape {  // four bytes, read as one
  static constexpr uint8_t kNoPort = 2;
  uint8_t length;
  uint8_t port;
  uint8_t reg_mask;  ///< 0xFF for a write, 0 for the others.
};

inline constexpr std::array<GymCommandShape, 256> kGymCommandShapes = [] {
  std::array<GymCommandShape, 256> shapes{};
  for (auto& shape : shapes) {
    shape = {1, GymCommandShape::kNoPort, 0};
  }
  shapes[kWritePort0] = {3, 0, 0xFF};
  shapes[kWritePort1] = {3, 1, 0xFF};
  shapes[kWritePsg] = {2, GymCommandShape::kNoPort, 0};
  return shapes;
}();

/// One command of the log with its operands.
struct GymCommand {
  /// How the end of the log met the command.
  enum End : uint8_t {
    kWhole,             ///< Not at all.
    kImplicitFrameEnd,  ///< The command byte was read past the end: the frame end every log ends with.
    kCut,               ///< Operands were read past the end, as 0; the command still counts.
  };
  uint8_t code = 0;   ///< A `GymCommandCode`, or a byte that is not one.
  uint8_t reg = 0;    ///< The register of a write.
  uint8_t value = 0;  ///< The value of a write or a PSG write.
  End end = kWhole;
  friend bool operator==(const GymCommand&, const GymCommand&) = default;
};

/// The frame end every log ends with, read past its last whole command.
inline constexpr GymCommand kImplicitFrameEndCommand{kFrameEnd, 0, 0, GymCommand::kImplicitFrameEnd};

/// A whole command from its bytes, as a reader that makes commands hands
/// them over: code, then register and value, or the PSG value.
inline GymCommand command_of(const uint8_t* bytes, size_t size) {
  GymCommand command;
  command.code = bytes[0];
  if (size == 3) {
    command.reg = bytes[1];
    command.value = bytes[2];
  } else if (size == 2) {
    command.value = bytes[1];
  }
  return command;
}

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_GYM_COMMAND_H_
