#ifndef CONVRT_FILES_FILE_SOURCE_H_
#define CONVRT_FILES_FILE_SOURCE_H_

#include <cstdio>
#include <optional>
#include <string>

#include "base/byte_source.h"
#include "base/error.h"
#include "base/file_identity.h"

namespace convrt::files {

/// A failure to open or read a file: the message names the file, `reason`
/// alone does not (for messages that name it already).
struct FileError : base::Error {
  FileError(const std::string& name, const std::string& why) : base::Error(name + ": " + why), reason(why) {}
  std::string reason;
};

/// A file read in blocks; failures become `FileError`s naming the file. The
/// name `-` is standard input.
class FileSource : public base::ByteSource {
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
  /// The identity of the file read, where it has one.
  [[nodiscard]] std::optional<base::FileIdentity> identity() const;

 private:
  std::string name_;
  std::FILE* file_;
};

/// Whether `name` is a file that can be read again from its start: not
/// standard input, a pipe or a device.
bool rereadable(const std::string& name);

}  // namespace convrt::files

#endif  // CONVRT_FILES_FILE_SOURCE_H_
