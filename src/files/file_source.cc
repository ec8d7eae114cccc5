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

bool rereadable(const std::string& name, SystemCalls& calls) {
  struct stat status {};
  return name != "-" && calls.stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace convrt::files
