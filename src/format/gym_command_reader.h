#ifndef CONVRT_FORMAT_GYM_COMMAND_READER_H_
#define CONVRT_FORMAT_GYM_COMMAND_READER_H_

#include <array>
#include <cstdint>

#include "base/byte_source.h"

namespace convrt {

/// Command bytes of the register log. Any other byte, 4 to 255, is not a
/// command and is taken alone.
enum LogCommand : uint8_t {
  kFrameEnd = 0,
  kWritePort0 = 1,  ///< Register number, value.
  kWritePort1 = 2,  ///< Register number, value.
  kWritePsg = 3,    ///< One value, not converted.
};

/// How a byte in command position is read, as a table so that walking the
/// commands does not branch on each kind: its length, and for a write its
/// port (`kNoPort` for the others, whose register then reads as 0).
struct alignas(4) CommandShape {  // four bytes, read as one
  static constexpr uint8_t kNoPort = 2;
  uint8_t length;
  uint8_t port;
  uint8_t reg_mask;  ///< 0xFF for a write, 0 for the others.
};

inline constexpr std::array<CommandShape, 256> kCommandShapes = [] {
  std::array<CommandShape, 256> shapes{};
  for (auto& shape : shapes) {
    shape = {1, CommandShape::kNoPort, 0};
  }
  shapes[kWritePort0] = {3, 0, 0xFF};
  shapes[kWritePort1] = {3, 1, 0xFF};
  shapes[kWritePsg] = {2, CommandShape::kNoPort, 0};
  return shapes;
}();

/// A first byte "G" starts a header of this many bytes, skipped unread.
inline constexpr int kHeaderSize = 256;
inline constexpr uint8_t kHeaderMark = 'G';

/// One command of the log with its operands.
struct Command {
  /// How the end of the log met the command.
  enum End : uint8_t {
    kWhole,             ///< Not at all.
    kImplicitFrameEnd,  ///< The command byte was read past the end: the frame end every log ends with.
    kCut,               ///< Operands were read past the end, as 0; the command still counts.
  };
  uint8_t code = 0;   ///< A `LogCommand`, or a byte that is not one.
  uint8_t reg = 0;    ///< The register of a write.
  uint8_t value = 0;  ///< The value of a write or a PSG write.
  End end = kWhole;
};

/// Whether the log may begin with a header.
enum class HeaderRule : uint8_t {
  kSkipOnMark,  ///< A first byte "G" starts a header: the converter's rule.
  kNone,        ///< The commands begin at once (the header was read apart).
};

/// The one reading of the command grammar: the header rule, the operands of
/// each command, and the end rule. Reads past the end yield 0, and the end
/// is tested only after a whole command, so every log ends with one implicit
/// frame end unless it is cut inside a command.
class CommandReader {
 public:
  /// Skips the header, if any: the first input bytes are read here.
  explicit CommandReader(ByteReader& input, HeaderRule rule = HeaderRule::kSkipOnMark) : input_(input) {
    if (rule == HeaderRule::kSkipOnMark && input_.peek() == kHeaderMark) {
      for (int i = 0; i < kHeaderSize; ++i) {
        input_.next();
      }
      header_skipped_ = true;
    }
  }

  /// Reads the next command into `command`; false once the log has ended.
  bool next(Command& command) {
    if (input_.buffered() >= kLongestCommand) [[likely]] {
      // The whole command is in the block: no byte needs an end test.
      BlockBytes bytes{input_.cursor()};
      take(bytes, command);
      input_.advance(static_cast<size_t>(bytes.cursor - input_.cursor()));
      command.end = Command::kWhole;
      return true;
    }
    if (ended_) {
      return false;
    }
    take(input_, command);
    ended_ = input_.exhausted();
    // Past the end a read yields 0, so a command byte read there is a frame
    // end; any other command that met the end lost operands.
    command.end = !ended_                     ? Command::kWhole
                  : command.code == kFrameEnd ? Command::kImplicitFrameEnd
                                              : Command::kCut;
    return true;
  }

  /// Walks the commands that are whole in the buffer, with no end test:
  /// `visit(start, limit)` takes every command that starts before `limit`
  /// (each of them is whole there; `kCommandShapes` gives their lengths) and
  /// returns where the next one begins. The commands left for `next` are the
  /// last few bytes of a block and those at the end of the log.
  template <typename Visit>
  void walk_buffered(Visit&& visit) {
    const size_t available = input_.buffered();
    if (available < kLongestCommand) {
      return;
    }
    const uint8_t* const start = input_.cursor();
    const uint8_t* const limit = start + available - (kLongestCommand - 1);
    const uint8_t* const end = visit(start, limit);
    input_.advance(static_cast<size_t>(end - start));
  }

  [[nodiscard]] bool header_skipped() const { return header_skipped_; }
  /// The offset in the log of the next command.
  [[nodiscard]] uint64_t position() const { return input_.position(); }

 private:
  static constexpr size_t kLongestCommand = 3;

  /// Bytes taken straight from the reader's block, known to be there.
  struct BlockBytes {
    const uint8_t* cursor;
    uint8_t next() { return *cursor++; }
  };

  /// Reads one command from `bytes`: a `BlockBytes` or the `ByteReader`.
  template <typename Bytes>
  static void take(Bytes& bytes, Command& command) {
    command.code = bytes.next();
    const int operands = kCommandShapes[command.code].length - 1;
    if (operands == 2) {
      command.reg = bytes.next();
    }
    if (operands >= 1) {
      command.value = bytes.next();
    }
  }

  ByteReader& input_;
  bool ended_ = false;
  bool header_skipped_ = false;
};

}  // namespace convrt

#endif  // CONVRT_FORMAT_GYM_COMMAND_READER_H_
