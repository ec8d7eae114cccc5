#ifndef CONVRT_FILES_LIVE_INPUT_H_
#define CONVRT_FILES_LIVE_INPUT_H_

#include <optional>
#include <string>

#include "base/byte_source.h"
#include "base/file_identity.h"
#include "files/descriptor.h"
#include "files/system_calls.h"

namespace convrt::files {

/// The converter's log, read as it comes: a FIFO or a terminal waits for its
/// bytes, and each wait gives way to an interruption. Failures are
/// `FileError`s naming the file.
class LiveInput : public base::ByteSource {
 public:
  /// Opens an existing file for reading only, so a mistyped name creates
  /// nothing. Refuses a folder (kExamine, EISDIR) and a regular file that
  /// another process holds locked for writing (kLock, EACCES).
  LiveInput(const std::string& name, const Interruption& interruption,
            SystemCalls& calls = SystemCalls::real());
  size_t read(uint8_t* data, size_t capacity) override;
  /// Closes the file; a failure throws (kClose).
  void close();
  [[nodiscard]] const base::FileIdentity& identity() const { return identity_; }

 private:
  std::string name_;
  const Interruption& interruption_;
  Descriptor file_;
  base::FileIdentity identity_{};
};

}  // namespace convrt::files

#endif  // CONVRT_FILES_LIVE_INPUT_H_
