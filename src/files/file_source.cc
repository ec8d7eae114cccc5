#include "files/file_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace convrt::files {

FileSource::FileSource(const std::string& name)
    : name_(name_of(name)), file_(name == "-" ? stdin : std::fopen(name.c_str(), "rb")) {
  if (file_ == nullptr) {
    throw FileError(name, std::strerror(errno));
  }
  start_ = ::lseek(::fileno(file_), 0, SEEK_CUR);
}

FileSource::~FileSource() {
  if (file_ != stdin) {
    std::fclose(file_);
  }
}

size_t FileSource::read(uint8_t* data, size_t capacity) {
  const size_t n = std::fread(data, 1, capacity, file_);
  if (n == 0 && std::ferror(file_) != 0) {
    throw FileError(name_, std::strerror(errno));
  }
  return n;
}

std::optional<base::FileIdentity> FileSource::identity() const {
  struct stat info {};
  if (::fstat(::fileno(file_), &info) != 0) {
    return std::nullopt;
  }
  return base::identity_of(info);
}

namespace {

/// A file read from an offset on by positioned reads of a descriptor it
/// does not own.
class PositionedSource : public base::ByteSource {
 public:
  PositionedSource(const std::string& name, int fd, int64_t offset) : name_(name), fd_(fd), offset_(offset) {}
  size_t read(uint8_t* data, size_t capacity) override {
    if (offset_ < 0) {
      throw FileError(name_, std::strerror(ESPIPE));
    }
    for (;;) {
      const ssize_t n = ::pread(fd_, data, capacity, offset_);
      if (n >= 0) {
        offset_ += n;
        return static_cast<size_t>(n);
      }
      if (errno != EINTR) {
        throw FileError(name_, std::strerror(errno));
      }
    }
  }

 private:
  std::string name_;
  int fd_;
  int64_t offset_;
};

}  // namespace

std::unique_ptr<base::ByteSource> FileSource::from_start() const {
  return std::make_unique<PositionedSource>(name_, ::fileno(file_), start_);
}

bool is_pipe(const std::string& name) {
  struct stat status {};
  if (name == "-") {
    return ::fstat(0, &status) != 0 || !S_ISREG(status.st_mode);
  }
  return ::stat(name.c_str(), &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

}  // namespace convrt::files
