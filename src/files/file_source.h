#ifndef CONVRT_FILES_FILE_SOURCE_H_
#define CONVRT_FILES_FILE_SOURCE_H_

#include <cstdio>
#include <stdexcept>
#include <string>

#include "base/byte_source.h"

namespace convrt::dump {

/// A failure the inspector reports on standard error before exiting 1.
struct DumpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// A fault in the data of a file, told without the file's name, which the
/// caller adds.
struct DataError : DumpError {
  using DumpError::DumpError;
};

/// A file read in blocks; failures become `DumpError`s naming the file. The
/// name `-` is standard input.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& name);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  size_t read(uint8_t* data, size_t capacity) override;
  /// The name for messages.
  [[nodiscard]] const std::string& name() const { return name_; }
  /// The name for messages of the file named `name`.
  static std::string name_of(const std::string& name) { return name == "-" ? "standard input" : name; }

 private:
  std::string name_;
  std::FILE* file_;
};

/// A file written in blocks.
class FileSink : public ByteSink {
 public:
  explicit FileSink(const std::string& name);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  void write(const uint8_t* data, size_t size) override;
  /// Closes the file, reporting a failure to store it.
  void close();

 private:
  std::string name_;
  std::FILE* file_;
};

}  // namespace convrt::dump

#endif  // CONVRT_FILES_FILE_SOURCE_H_
