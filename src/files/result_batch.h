#ifndef CONVRT_FILES_RESULT_BATCH_H_
#define CONVRT_FILES_RESULT_BATCH_H_

#include <optional>
#include <vector>

#include "files/file_error.h"
#include "files/result_file.h"
#include "files/system_calls.h"

namespace convrt::files {

/// Results put in their places together, each left ready by
/// `ResultFile::commit_later`: all are made durable first, by one sync of
/// the file system of each folder they go into (`syncfs`), and only then
/// renamed, so that after a power loss an output that was there is the old
/// file or the new one, never empty or half, and a new output is whole or
/// absent. One sync for many files costs far less than one `fsync` each.
class ResultBatch {
 public:
  explicit ResultBatch(SystemCalls& calls = SystemCalls::real()) : calls_(calls) {}

  /// Adds a result left ready; it must live until `place_all` returns.
  void add(ResultFile& result) { results_.push_back(&result); }

  /// Makes the results durable, then places each, in the order added; what
  /// failed for each (the sync of its folder's file system, or its placing),
  /// at its index. A result not placed stays where it was made, and is
  /// removed with its `ResultFile`.
  std::vector<std::optional<FileError>> place_all();

 private:
  SystemCalls& calls_;
  std::vector<ResultFile*> results_;
};

}  // namespace convrt::files

#endif  // CONVRT_FILES_RESULT_BATCH_H_
