#ifndef CONVRT_INPUT_DISK_INTERFACE_H_
#define CONVRT_INPUT_DISK_INTERFACE_H_

#include <memory>
#include <string>

#include "input/byte_stream.h"

namespace convrt {

/// The log, open for reading.
struct InputFile : ByteSource {
  virtual void close() = 0;
};

/// The event stream, open for writing from its first byte.
struct OutputFile : ByteSink {
  /// Closes the file; a failure to store what was written throws.
  virtual void close() = 0;
};

/// What the driver needs of the file system. Failures are thrown as
/// `FatalError` with the message the user is shown.
struct DiskInterface {
  virtual ~DiskInterface() = default;
  /// Opens an existing file for reading only; a missing one is an error, so a
  /// mistyped name creates nothing.
  virtual std::unique_ptr<InputFile> open_input(const std::string& name) = 0;
  /// Opens or creates the output, empty. Refuses the file `input` is, so the
  /// log is never overwritten.
  virtual std::unique_ptr<OutputFile> open_output(const std::string& name, const InputFile& input) = 0;
};

}  // namespace convrt

#endif  // CONVRT_INPUT_DISK_INTERFACE_H_
