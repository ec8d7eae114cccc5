#ifndef CONVRT_FILES_FILE_SOURCE_H_
#define CONVRT_FILES_FILE_SOURCE_H_

#include <memory>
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
  /// The file read again from where it began, through the descriptor held,
  /// so that a file renamed or replaced since is not read in its stead. Its
  /// reads are positioned: they leave this source's own position alone. It
  /// lives no longer than this source; a file that cannot seek fails its
  /// first read.
  [[nodiscard]] std::unique_ptr<base::ByteSource> from_start() const;

 private:
  SystemCalls& calls_;
  std::string name_;
  int fd_;
  off_t start_;  ///< The descriptor's offset when it was taken, or -1.
};

/// Whether `name` is a pipe: a FIFO, a socket, or standard input that is
/// not a regular file. A pipe cannot be read again; this is found without
/// opening it, which would wait for a FIFO's writer.
bool is_pipe(const std::string& name, SystemCalls& calls = SystemCalls::real());

}  // namespace convrt::files

#endif  // CONVRT_FILES_FILE_SOURCE_H_
