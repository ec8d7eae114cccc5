#include "files/growing_output.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "files/file_error.h"
#include "files/output_lock.h"

namespace convrt::files {

GrowingOutput::GrowingOutput(const std::string& name, const std::optional<base::FileIdentity>& input,
                             const Interruption& interruption, SystemCalls& calls)
    : name_(name), interruption_(interruption), file_(calls, -1) {
  struct stat info {};
  if (calls.stat(name.c_str(), &info) == 0 && input == base::identity_of(info)) {
    throw FileError(FileOperation::kCompare, name, EEXIST, "is the input itself");
  }
  file_.reset(open_waiting(calls, name, O_WRONLY | O_CREAT, interruption));
  if (file_.fd() < 0) {
    throw FileError(FileOperation::kOpen, name, errno);
  }
  if (calls.fstat(file_.fd(), &info) != 0) {
    throw FileError(FileOperation::kExamine, name, errno);
  }
  if (input == base::identity_of(info)) {
    throw FileError(FileOperation::kCompare, name, EEXIST, "is the input itself");
  }
  if (S_ISREG(info.st_mode)) {
    if (!lock_for_writing(calls, file_.fd())) {
      throw FileError(FileOperation::kLock, name, EACCES, "locked by another program");
    }
    // An older, longer file must keep none of its bytes.
    if (calls.ftruncate(file_.fd(), 0) != 0) {
      throw FileError(FileOperation::kStore, name, errno);
    }
  }
}

void GrowingOutput::write(const uint8_t* data, size_t size) {
  if (!blocking_) {
    write_available(data, size);
    return;
  }
  while (size > 0) {
    if (interruption_.arrived()) {
      unwritten_.assign(data, data + size);
      interruption_.raise();
    }
    const ssize_t n = file_.calls().write(file_.fd(), data, size);
    if (n >= 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (errno == EAGAIN) {
      wait_ready(file_.calls(), file_.fd(), POLLOUT);
    } else if (errno != EINTR) {
      throw FileError(FileOperation::kWrite, name_, errno);
    }
  }
}

void GrowingOutput::stop_blocking() {
  blocking_ = false;
  const std::vector<uint8_t> rest = std::move(unwritten_);
  unwritten_.clear();
  write_available(rest.data(), rest.size());
}

void GrowingOutput::close() {
  if (!file_.close() && errno != EINTR) {
    throw FileError(FileOperation::kClose, name_, errno);
  }
}

/// Writes what the file takes without waiting, in pieces small enough that a
/// pipe ready for writing takes each whole, and drops the rest. Failures are
/// dropped too: this is the last write, after an interruption.
void GrowingOutput::write_available(const uint8_t* data, size_t size) {
  if (abandoned_) {
    return;
  }
  while (size > 0) {
    struct pollfd ready {
      file_.fd(), POLLOUT, 0
    };
    if (file_.calls().poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) {
      break;
    }
    const ssize_t n = file_.calls().write(file_.fd(), data, std::min<size_t>(size, PIPE_BUF));
    if (n <= 0) {
      break;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  abandoned_ = size > 0;  // a later byte must not follow a gap
}

}  // namespace convrt::files
