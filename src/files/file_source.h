#ifndef CONVRT_FILES_FILE_SOURCE_H_
#define CONVRT_FILES_FILE_SOURCE_H_

#include <optional>
#include <string>

#include "base/byte_source.h"
#include "base/file_identity.h"
#include "files/file_error.h"
#include "files/system_calls.h"

namespace convrt::files {

/// A file read in blocks; failures become `FileError`s naming the file. The
/// name `-` is standard input.
class FileSource : public base::ByteSource {
 public:
  explicit FileSource(const std::string& name, SystemCalls& calls = SystemCalls::real());
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  size_t read(uint8_t* data, size_t capacity) override;
  /// The name for messages.
  [[nodiscard]] const std::string& name() const { return name_; }
  /// The name for messages of the file named `name`.
  static std::string name_of(const std::string& name) { return name == "-" ? "standard input" : name; }
  /// The identity of the file read, where it has one.
  [[nodiscard]] std::optional<base::FileIdentity> identity() const;

 private:
  SystemCalls& calls_;
  std::string name_;
  int fd_;
};

/// Whether `name` is a file that can be read again from its start: not
/// standard input, a pipe or a device.
bool rereadable(const std::string& name, SystemCalls& calls = SystemCalls::real());

}  // namespace convrt::files

#endif  // CONVRT_FILES_FILE_SOURCE_H_
