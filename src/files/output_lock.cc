#include "files/output_lock.h"

#include <sys/file.h>

#include <cerrno>

#include "files/file_error.h"

namespace convrt::files {

bool lock_for_writing(SystemCalls& calls, int fd) {
  if (calls.flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return false;
  }
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return calls.set_lock(fd, &lock) == 0 || (errno != EACCES && errno != EAGAIN);
}

bool write_locked_by_another(SystemCalls& calls, int fd) {
  struct flock lock {};
  lock.l_type = F_RDLCK;  // only a write lock conflicts with a read lock
  lock.l_whence = SEEK_SET;
  if (calls.get_lock(fd, &lock) == 0 && lock.l_type != F_UNLCK) {
    return true;
  }
  return calls.flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

OutputLock::OutputLock(const std::string& out, SystemCalls& calls) : calls_(calls) {
  struct stat info {};
  if (calls_.stat(out.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return;
  }
  // Opened without truncating: the result replaces the file only once made.
  fd_ = calls_.open(out.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd_ < 0) {
    return;  // the result file says why it cannot be written
  }
  if (!lock_for_writing(calls_, fd_)) {
    const int error = errno;
    calls_.close(fd_);
    fd_ = -1;
    throw FileError(FileOperation::kLock, out, error, "locked by another program");
  }
}

OutputLock::~OutputLock() {
  if (fd_ >= 0) {
    calls_.close(fd_);
  }
}

}  // namespace convrt::files
