/*
 * Examines the input through its open descriptor rather than its name, so the file checked is the
 * file read, then hands out bytes as they arrive.
 */
#include "files/live_input.h"

#include <cerrno>

#include "files/file_error.h"
#include "files/output_lock.h"

namespace convrt::files {

LiveInput::LiveInput(const std::string& name, const Interruption& interruption, SystemCalls& calls)
    : name_(name),
      interruption_(interruption),
      file_(calls, open_waiting(calls, name, O_RDONLY, interruption)) {
  if (file_.fd() < 0) {
    throw FileError(FileOperation::kOpen, name, errno);
  }
  struct stat info {};
  if (calls.fstat(file_.fd(), &info) != 0 || S_ISDIR(info.st_mode)) {
    // After a failed `fstat` the zeroed mode is no folder's, so errno is told.
    throw FileError(FileOperation::kExamine, name, S_ISDIR(info.st_mode) ? EISDIR : errno);
  }
  // Leaves a shared `flock` on this descriptor, which makes `lock_for_writing` elsewhere fail
  // while it stays open.
  if (S_ISREG(info.st_mode) && write_locked_by_another(calls, file_.fd())) {
    throw FileError(FileOperation::kLock, name, EACCES, "locked by another program");
  }
  identity_ = base::identity_of(info);
}

size_t LiveInput::read(uint8_t* data, size_t capacity) {
  for (;;) {
    // Reached again after EINTR, so a signal's interruption is seen before the next read.
    interruption_.check();
    const ssize_t n = file_.calls().read(file_.fd(), data, capacity);
    if (n >= 0) {
      return static_cast<size_t>(n);
    }
    if (errno == EAGAIN) {
      wait_ready(file_.calls(), file_.fd(), POLLIN);
    } else if (errno != EINTR) {
      throw FileError(FileOperation::kRead, name_, errno);
    }
  }
}

void LiveInput::close() {
  // Linux frees the descriptor even when close is interrupted, so EINTR is no failure.
  if (!file_.close() && errno != EINTR) {
    throw FileError(FileOperation::kClose, name_, errno);
  }
}

}  // namespace convrt::files
