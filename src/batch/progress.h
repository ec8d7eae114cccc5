#ifndef CONVRT_BATCH_PROGRESS_H_
#define CONVRT_BATCH_PROGRESS_H_

#include <cstddef>
#include <string>

namespace convrt::batch {

/// The progress line of a batch on a terminal: files done of the total,
/// failures and the current file, rewritten in place on one row and erased
/// before any message and at the end.
class ProgressLine {
 public:
  /// Writes to `fd`, which must be a terminal.
  explicit ProgressLine(int fd) : fd_(fd) {}
  void show(size_t done, size_t total, size_t failed, const std::string& current);
  /// Erases the line, if shown.
  void erase();

 private:
  void put(const std::string& text) const;

  int fd_;
  bool shown_ = false;
};

}  // namespace convrt::batch

#endif  // CONVRT_BATCH_PROGRESS_H_
