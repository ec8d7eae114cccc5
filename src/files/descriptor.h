#ifndef CONVRT_FILES_DESCRIPTOR_H_
#define CONVRT_FILES_DESCRIPTOR_H_

#include <poll.h>

#include <string>

#include "files/system_calls.h"

namespace convrt::files {

/// What may cut a wait of the file layer short, a signal the user sent, say:
/// asked before each wait and whenever a call is interrupted.
struct Interruption {
  virtual ~Interruption() = default;
  [[nodiscard]] virtual bool arrived() const = 0;
  /// Throws the program's own exception for it.
  [[noreturn]] virtual void raise() const = 0;
  void check() const {
    if (arrived()) {
      raise();
    }
  }
};

/// An open descriptor, closed through the seam on every way out.
class Descriptor {
 public:
  Descriptor(SystemCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) {
      calls_.close(fd_);
    }
  }
  /// Closes it once; false, with `errno`, when the close fails.
  bool close() {
    if (fd_ < 0) {
      return true;
    }
    const int fd = fd_;
    fd_ = -1;
    return calls_.close(fd) == 0;
  }
  void reset(int fd) {
    close();
    fd_ = fd;
  }
  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] SystemCalls& calls() const { return calls_; }

 private:
  SystemCalls& calls_;
  int fd_;
};

/// Opens `name` as long as the open takes (a FIFO waits for its other end),
/// unless `interruption` arrives; -1 with `errno` when the open fails.
int open_waiting(SystemCalls& calls, const std::string& name, int flags, const Interruption& interruption);

/// Waits until a descriptor opened without blocking is ready for `events`.
void wait_ready(SystemCalls& calls, int fd, short events);

}  // namespace convrt::files

#endif  // CONVRT_FILES_DESCRIPTOR_H_
