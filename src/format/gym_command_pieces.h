#ifndef CONVRT_FORMAT_GYM_COMMAND_PIECES_H_
#define CONVRT_FORMAT_GYM_COMMAND_PIECES_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "format/gym_command.h"
#include "format/gym_header.h"

namespace convrt::format {

/// The commands of a log handed over in pieces of any size, as
/// `GymCommandReader` reads the whole log: the header rule, the commands
/// that two pieces cut between them made whole again, and the end rule.
/// Each piece is walked where it lies; only a cut command is copied.
///
/// `Walker` takes the commands: `walk(start, limit)` every command that
/// starts before `limit` (each is whole there) and returns where the next
/// one begins; `take(command)` one command.
template <typename Walker>
class GymCommandPieces {
 public:
  explicit GymCommandPieces(Walker& walker) : walker_(walker) {}

  /// The next bytes of the log.
  void write(const uint8_t* data, size_t size) {
    const size_t header = header_.skip(data, size);
    data += header;
    size -= header;
    if (have_ > 0) {
      // The command the last piece cut, completed from this one.
      const size_t length = kGymCommandShapes[cut_[0]].length;
      const size_t n = std::min(length - have_, size);
      std::copy_n(data, n, cut_.begin() + static_cast<std::ptrdiff_t>(have_));
      have_ += n;
      data += n;
      size -= n;
      if (have_ < length) {
        return;
      }
      have_ = 0;
      walker_.take(command_of(cut_.data(), length));
    }
    const uint8_t* const end = data + size;
    const uint8_t* p = data;
    if (size >= kLongestCommand) [[likely]] {
      p = walker_.walk(p, end - (kLongestCommand - 1));
    }
    // The last bytes: the commands whole in them, one by one; a cut one waits.
    while (p != end) {
      const size_t length = kGymCommandShapes[*p].length;
      if (static_cast<size_t>(end - p) < length) {
        have_ = static_cast<size_t>(end - p);
        std::copy(p, end, cut_.begin());
        return;
      }
      walker_.take(command_of(p, length));
      p += length;
    }
  }

  /// How many bytes of the next piece, `data`, come before its first
  /// command: what is left of the header, or of the command the last piece
  /// cut.
  [[nodiscard]] size_t lead(const uint8_t* data, size_t size) const {
    return header_.ahead(data, size) + (have_ > 0 ? kGymCommandShapes[cut_[0]].length - have_ : 0);
  }

  /// The log has ended: the command it cut, its operands read as 0, or else
  /// the implicit frame end every log ends with.
  void finish() {
    if (have_ == 0) {
      walker_.take(kImplicitFrameEndCommand);
      return;
    }
    std::fill(cut_.begin() + static_cast<std::ptrdiff_t>(have_), cut_.end(), 0);
    GymCommand command = command_of(cut_.data(), kGymCommandShapes[cut_[0]].length);
    command.end = GymCommand::kCut;
    have_ = 0;
    walker_.take(command);
  }

 private:
  static constexpr size_t kLongestCommand = 3;

  Walker& walker_;
  GymHeaderSkip header_;
  std::array<uint8_t, kLongestCommand> cut_{};
  size_t have_ = 0;  ///< Bytes of the cut command in `cut_`.
};

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_GYM_COMMAND_PIECES_H_
