#include "files/file_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace convrt::files {

FileSource::FileSource(const std::string& name)
    : name_(name_of(name)), file_(name == "-" ? stdin : std::fopen(name.c_str(), "rb")) {
  if (file_ == nullptr) {
    throw FileError(name, std::strerror(errno));
  }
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

bool rereadable(const std::string& name) {
  struct stat status {};
  return name != "-" && ::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace convrt::files
