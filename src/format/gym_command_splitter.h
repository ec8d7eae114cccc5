#ifndef CONVRT_FORMAT_GYM_COMMAND_SPLITTER_H_
#define CONVRT_FORMAT_GYM_COMMAND_SPLITTER_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "format/gym_command.h"

namespace convrt::format {

/// Splits a log's bytes, fed in pieces of any size, into the commands that
/// `GymCommandReader` reads: a first byte "G" starts a header that holds no
/// command, and what is left at the end is the command the end cuts.
class GymCommandSplitter {
 public:
  /// Hands the header's bytes to `header(data, size)` and each whole
  /// command, its bytes together, to `whole(bytes)`; its length is the one
  /// `kGymCommandShapes` gives.
  template <typename Header, typename Whole>
  void feed(const uint8_t* data, size_t size, Header&& header, Whole&& whole) {
    const uint8_t* const end = data + size;
    if (!started_ && data != end) {
      started_ = true;
      header_left_ = *data == kHeaderMark ? kHeaderSize : 0;
    }
    const size_t skipped = std::min(header_left_, size);
    if (skipped > 0) {
      header_left_ -= skipped;
      header(data, skipped);
    }
    for (const uint8_t* p = data + skipped; p != end; ++p) {
      command_[have_++] = *p;
      if (have_ == kGymCommandShapes[command_[0]].length) {
        whole(command_.data());
        have_ = 0;
      }
    }
  }

  /// At the end of the log: the bytes of the command the end cuts, with the
  /// operands it lacks read as 0, as the reader reads them; `cut_size()` of
  /// them were in the log, none when no command is cut.
  [[nodiscard]] const uint8_t* cut() {
    std::fill(command_.begin() + static_cast<std::ptrdiff_t>(have_), command_.end(), 0);
    return command_.data();
  }
  [[nodiscard]] size_t cut_size() const { return have_; }

 private:
  bool started_ = false;
  size_t header_left_ = 0;
  std::array<uint8_t, 3> command_{};
  size_t have_ = 0;  ///< Bytes of `command_` taken so far.
};

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_GYM_COMMAND_SPLITTER_H_
