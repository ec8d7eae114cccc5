/*
 * Holds reads of one file through fanotify permission events until a callback has run. The
 * constructor marks the file and starts a thread on answer(), which counts each event, calls
 * before_read_ and then lets the reader go on. Closing the write end of stop_ wakes and ends that
 * thread, so the destructor joins it before closing fd_. If the setup fails, fd_ stays -1 and no
 * thread starts.
 */
#include "support/read_gate.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace convrt::testing {

ReadGate::ReadGate(const std::string& path, std::function<void(int read)> before_read)
    : before_read_(std::move(before_read)) {
  // Permission events need a class such as FAN_CLASS_CONTENT; the default one only notifies.
  fd_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    fault_ = std::string("fanotify_init: ") + std::strerror(errno);
    return;
  }
  if (fanotify_mark(fd_, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, path.c_str()) != 0 ||
      pipe2(stop_, O_CLOEXEC) != 0) {
    fault_ = std::string("fanotify_mark: ") + std::strerror(errno);
    close(fd_);
    fd_ = -1;
    return;
  }
  thread_ = std::thread([this] { answer(); });
}

ReadGate::~ReadGate() {
  if (thread_.joinable()) {
    close(stop_[1]);
    thread_.join();
    close(stop_[0]);
  }
  if (fd_ >= 0) {
    close(fd_);
  }
}

void ReadGate::answer() {
  int reads = 0;
  for (;;) {
    struct pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if (fds[1].revents != 0) {
      return;
    }
    alignas(fanotify_event_metadata) char buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
      continue;
    }
    auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
    for (ssize_t left = n; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      if ((event->mask & FAN_ACCESS_PERM) != 0) {
        // The callback must not read the watched file: that read would wait for this very thread.
        before_read_(++reads);
        // The response names the event by its descriptor, so it must be written before that is
        // closed.
        const fanotify_response response{event->fd, FAN_ALLOW};
        (void)!write(fd_, &response, sizeof response);
      }
      if (event->fd >= 0) {
        close(event->fd);
      }
    }
  }
}

}  // namespace convrt::testing
