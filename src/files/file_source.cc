#include "files/file_source.h"

#include <unistd.h>

#include <cerrno>

namespace convrt::files {

FileSource::FileSource(const std::string& name, SystemCalls& calls)
    : calls_(calls),
      name_(name_of(name)),
      fd_(name == "-" ? STDIN_FILENO : calls.open(name.c_str(), O_RDONLY | O_CLOEXEC, 0)) {
  if (fd_ < 0) {
    throw FileError(FileOperation::kOpen, name, errno);
  }
  // A file opened here starts at 0 (a pipe fails its first positioned read
  // all the same); standard input may have been read from already.
  start_ = fd_ == STDIN_FILENO ? calls_.lseek(fd_, 0, SEEK_CUR) : 0;
}

FileSource::~FileSource() {
  if (fd_ != STDIN_FILENO) {
    calls_.close(fd_);
  }
}

size_t FileSource::read(uint8_t* data, size_t capacity) {
  const ssize_t n = calls_.read(fd_, data, capacity);
  if (n < 0) {
    throw FileError(FileOperation::kRead, name_, errno);
  }
  return static_cast<size_t>(n);
}

std::optional<base::FileIdentity> FileSource::identity() const {
  struct stat info {};
  if (calls_.fstat(fd_, &info) != 0) {
    return std::nullopt;
  }
  return base::identity_of(info);
}

namespace {

/// A file read from an offset on by positioned reads of a descriptor it
/// does not own.
class PositionedSource : public base::ByteSource {
 public:
  PositionedSource(SystemCalls& calls, const std::string& name, int fd, off_t offset)
      : calls_(calls), name_(name), fd_(fd), offset_(offset) {}
  size_t read(uint8_t* data, size_t capacity) override {
    if (offset_ < 0) {
      throw FileError(FileOperation::kRead, name_, ESPIPE);
    }
    for (;;) {
      const ssize_t n = calls_.pread(fd_, data, capacity, offset_);
      if (n >= 0) {
        offset_ += n;
        return static_cast<size_t>(n);
      }
      if (errno != EINTR) {
        throw FileError(FileOperation::kRead, name_, errno);
      }
    }
  }

 private:
  SystemCalls& calls_;
  std::string name_;
  int fd_;
  off_t offset_;
};

}  // namespace

std::unique_ptr<base::ByteSource> FileSource::from_start() const {
  return std::make_unique<PositionedSource>(calls_, name_, fd_, start_);
}

bool is_pipe(const std::string& name, SystemCalls& calls) {
  struct stat status {};
  if (name == "-") {
    return calls.fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode);
  }
  return calls.stat(name.c_str(), &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

}  // namespace convrt::files
