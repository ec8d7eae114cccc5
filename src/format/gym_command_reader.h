#ifndef CONVRT_FORMAT_GYM_COMMAND_READER_H_
#define CONVRT_FORMAT_GYM_COMMAND_READER_H_

#include <cstddef>
#include <cstdint>

#include "base/byte_reader.h"
#include "format/gym_command.h"
#include "format/gym_header.h"

namespace convrt::format {

/// The one reading of the command grammar: the header rule, the operands of
/// each command, and the end rule. Reads past the end yield 0, and the end
/// is tested only after a whole command, so every log ends with one implicit
/// frame end unless it is cut inside a command.
class GymCommandReader {
 public:
  /// Skips the header, if any: the first input bytes are read here.
  explicit GymCommandReader(base::ByteReader& input, HeaderRule rule = HeaderRule::kSkipOnMark)
      : input_(input) {
    if (rule == HeaderRule::kSkipOnMark) {
      const size_t header = header_size(input_.peek());
      for (size_t i = 0; i < header; ++i) {
        input_.next();
      }
      header_skipped_ = header != 0;
    }
  }

  /// Reads the next command into `command`; false once the log has ended.
  bool next(GymCommand& command) {
    if (input_.buffered() >= kLongestCommand) [[likely]] {
      // The whole command is in the block: no byte needs an end test.
      BlockBytes bytes{input_.cursor()};
      take(bytes, command);
      input_.advance(static_cast<size_t>(bytes.cursor - input_.cursor()));
      command.end = GymCommand::kWhole;
      return true;
    }
    if (ended_) {
      return false;
    }
    take(input_, command);
    ended_ = input_.exhausted();
    // Past the end a read yields 0, so a command byte read there is a frame
    // end; any other command that met the end lost operands.
    command.end = !ended_                     ? GymCommand::kWhole
                  : command.code == kFrameEnd ? GymCommand::kImplicitFrameEnd
                                              : GymCommand::kCut;
    return true;
  }

  /// Walks the commands that are whole in the buffer, with no end test:
  /// `visit(start, limit)` takes every command that starts before `limit`
  /// (each of them is whole there; `kGymCommandShapes` gives their lengths) and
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
  static void take(Bytes& bytes, GymCommand& command) {
    command.code = bytes.next();
    const int operands = kGymCommandShapes[command.code].length - 1;
    if (operands == 2) {
      command.reg = bytes.next();
    }
    if (operands >= 1) {
      command.value = bytes.next();
    }
  }

  base::ByteReader& input_;
  bool ended_ = false;
  bool header_skipped_ = false;
};

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_GYM_COMMAND_READER_H_
