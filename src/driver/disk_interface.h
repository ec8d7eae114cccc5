#ifndef CONVRT_DRIVER_DISK_INTERFACE_H_
#define CONVRT_DRIVER_DISK_INTERFACE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/byte_source.h"
#include "base/file_identity.h"

namespace convrt::driver {

/// The log, open for reading.
struct LogFile : base::ByteSource {
  virtual void close() = 0;
  /// The file's identity, where the file system has one.
  [[nodiscard]] virtual std::optional<base::FileIdentity> identity() const = 0;
};

/// The event stream, open for writing from its first byte.
struct OutputFile : base::ByteSink {
  /// After an interruption: what an interrupted write left is written now,
  /// and from now on every write, without waiting for a stalled reader (a
  /// pipe or FIFO); what cannot be written at once is dropped, with all that
  /// follows it, so the output stays a prefix. Never throws.
  virtual void stop_blocking() = 0;
  /// Closes the file; a failure to store what was written throws.
  virtual void close() = 0;
};

/// What the driver needs of the file system. Failures are thrown as
/// `FatalError` with the message the user is shown.
struct DiskInterface {
  virtual ~DiskInterface() = default;
  /// Opens an existing file for reading only; a missing one is an error, so a
  /// mistyped name creates nothing.
  virtual std::unique_ptr<LogFile> open_input(const std::string& name) = 0;
  /// Opens or creates the output, empty. Refuses the file of `input`'s
  /// identity, so the log is never overwritten.
  virtual std::unique_ptr<OutputFile> open_output(const std::string& name, const LogFile& input) = 0;
};

}  // namespace convrt::driver

#endif  // CONVRT_DRIVER_DISK_INTERFACE_H_
