#include "files/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/error.h"

namespace convrt::files {

OutputLock::OutputLock(const std::string& out) {
  struct stat info {};
  if (::stat(out.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return;
  }
  // Opened without truncating: the result replaces the file only once made.
  fd_ = ::open(out.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    return;  // the result file says why it cannot be written
  }
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if ((::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
      (::fcntl(fd_, F_SETLK, &lock) != 0 && (errno == EACCES || errno == EAGAIN))) {
    ::close(fd_);
    fd_ = -1;
    throw base::Error(out + ": locked by another program");
  }
}

OutputLock::~OutputLock() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

}  // namespace convrt::files
