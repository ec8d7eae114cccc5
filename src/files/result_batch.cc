#include "files/result_batch.h"

#include <cerrno>
#include <map>
#include <string>

namespace convrt::files {

std::vector<std::optional<FileError>> ResultBatch::place_all() {
  std::vector<std::optional<FileError>> failures(results_.size());
  // One sync a folder: the files of a folder share its file system.
  std::map<std::string, int> synced;  // folder: 0, or the error of its sync
  for (size_t i = 0; i < results_.size(); ++i) {
    const auto [at, first] = synced.try_emplace(results_[i]->folder(), 0);
    if (first && calls_.sync_file_system(results_[i]->ready_descriptor()) != 0) {
      at->second = errno;
    }
  }
  for (size_t i = 0; i < results_.size(); ++i) {
    ResultFile& result = *results_[i];
    if (const int error = synced[result.folder()]; error != 0) {
      failures[i].emplace(FileOperation::kStore, result.name(), error);
      continue;
    }
    try {
      result.place();
    } catch (const FileError& failure) {
      failures[i] = failure;
    }
  }
  results_.clear();
  return failures;
}

}  // namespace convrt::files
