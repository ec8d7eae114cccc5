#include "files/file_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace convrt::files {

namespace {
std::string failure(const std::string& name) { return name + ": " + std::strerror(errno); }
}  // namespace

FileSource::FileSource(const std::string& name)
    : name_(name_of(name)), file_(name == "-" ? stdin : std::fopen(name.c_str(), "rb")) {
  if (file_ == nullptr) {
    throw base::Error(failure(name));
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
    throw base::Error(failure(name_));
  }
  return n;
}

bool rereadable(const std::string& name) {
  struct stat status {};
  return name != "-" && ::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

FileSink::FileSink(const std::string& name) : name_(name), file_(std::fopen(name.c_str(), "wb")) {
  if (file_ == nullptr) {
    throw base::Error(failure(name));
  }
}

FileSink::~FileSink() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

void FileSink::write(const uint8_t* data, size_t size) {
  if (std::fwrite(data, 1, size, file_) != size) {
    throw base::Error(failure(name_));
  }
}

void FileSink::close() {
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) {
    throw base::Error(failure(name_));
  }
}

}  // namespace convrt::files
