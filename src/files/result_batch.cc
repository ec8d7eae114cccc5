#include "files/result_batch.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <string>

namespace convrt::files {

std::vector<std::optional<FileError>> ResultBatch::place_all() {
  std::vector<std::optional<FileError>> failures(results_.size());
  // One sync a file system: the files of a folder share its file system,
  // which a look at the first of them tells (one that cannot be looked at
  // has a sync of its own).
  std::map<std::string, int> synced;  // folder: 0, or the error of its file system's sync
  std::map<dev_t, int> file_systems;  // the same by file system
  const auto sync = [this](int fd) { return calls_.sync_file_system(fd) == 0 ? 0 : errno; };
  for (size_t i = 0; i < results_.size(); ++i) {
    const auto [at, first] = synced.try_emplace(results_[i]->folder(), 0);
    if (!first) {
      continue;
    }
    const int fd = results_[i]->ready_descriptor();
    struct stat info {};
    if (calls_.fstat(fd, &info) != 0) {
      at->second = sync(fd);
      continue;
    }
    const auto [system, unsynced] = file_systems.try_emplace(info.st_dev, 0);
    if (unsynced) {
      system->second = sync(fd);
    }
    at->second = system->second;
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
