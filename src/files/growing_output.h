#ifndef CONVRT_FILES_GROWING_OUTPUT_H_
#define CONVRT_FILES_GROWING_OUTPUT_H_

#include <optional>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "base/file_identity.h"
#include "files/descriptor.h"
#include "files/system_calls.h"

namespace convrt::files {

/// The converter's output: opened empty before the conversion starts, it
/// grows as the conversion writes, so that a reader at a pipe sees each byte
/// as it is made, and a failure keeps every byte written before it. (The
/// other programs make a result in full first: `ResultFile`.) Failures are
/// `FileError`s naming the file.
class GrowingOutput : public base::ByteSink {
 public:
  /// Opens or creates `name`, empty, and holds a regular file locked for
  /// writing. Refuses the file of identity `input` (kCompare, EEXIST), before
  /// the open and after it, so that not even the open can touch it (a FIFO,
  /// say); and a file another process holds locked (kLock, EACCES).
  GrowingOutput(const std::string& name, const std::optional<base::FileIdentity>& input,
                const Interruption& interruption, SystemCalls& calls = SystemCalls::real());
  /// Writes every byte, waiting for a stalled reader. An interruption ends
  /// the wait, whether the write it interrupted failed or took part of the
  /// bytes; the rest is kept for the last write that `stop_blocking` makes.
  void write(const uint8_t* data, size_t size) override;
  /// From now on every write, and first what an interrupted write left, goes
  /// out without waiting; what cannot be written at once is dropped, with
  /// all that follows it, so that the output stays a prefix. Never throws.
  void stop_blocking();
  /// Closes the file; a failure to store what was written throws (kClose).
  void close();

 private:
  void write_available(const uint8_t* data, size_t size);

  std::string name_;
  const Interruption& interruption_;
  Descriptor file_;
  bool blocking_ = true;
  bool abandoned_ = false;
  std::vector<uint8_t> unwritten_;
};

}  // namespace convrt::files

#endif  // CONVRT_FILES_GROWING_OUTPUT_H_
