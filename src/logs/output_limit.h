#ifndef CONVRT_LOGS_OUTPUT_LIMIT_H_
#define CONVRT_LOGS_OUTPUT_LIMIT_H_

#include <cstdint>
#include <string>

#include "base/error.h"

namespace convrt::logs {

/// A pass through a log's commands that would make more bytes of GYM
/// commands than the limit allows.
struct OutputLimitError : base::DataError {
  /// `note`, when given, tells what makes so much.
  OutputLimitError(uint64_t most, uint64_t at, const std::string& note = "")
      : base::DataError("one pass through the commands makes more than " + std::to_string(most) +
                        " bytes of GYM commands, the limit, at offset " + std::to_string(at) +
                        (note.empty() ? "" : ", " + note)),
        limit(most),
        offset(at) {}
  uint64_t limit;
  uint64_t offset;  ///< Of the command that passes the limit (of GYM bytes, of the first byte past it).
};

/// Counts the bytes of GYM commands one pass makes.
class OutputLimit {
 public:
  /// At most `most` bytes a pass; 0 for no limit.
  explicit OutputLimit(uint64_t most) : most_(most), ceiling_(most == 0 ? UINT64_MAX : most) {}
  [[nodiscard]] uint64_t most() const { return most_; }
  /// Counts `bytes` made by the command at `at`; throws `OutputLimitError`
  /// when they pass the limit.
  void add(uint64_t bytes, uint64_t at) {
    made_ += bytes;
    if (made_ > ceiling_) [[unlikely]] {
      refuse(at);
    }
  }
  /// The bytes this pass may still make.
  [[nodiscard]] uint64_t left() const { return ceiling_ - made_; }
  /// A new pass begins.
  void restart() { made_ = 0; }

 private:
  /// Out of line, to keep the counting small where it is inlined.
  [[noreturn]] void refuse(uint64_t at) const;

  uint64_t most_;
  uint64_t ceiling_;  ///< `most_`, or the most there can be.
  uint64_t made_ = 0;
};

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_OUTPUT_LIMIT_H_
