#ifndef CONVRT_BASE_FILE_IDENTITY_H_
#define CONVRT_BASE_FILE_IDENTITY_H_

#include <cstdint>

namespace convrt::base {

/// What tells two files apart: the same identity, the same file, by
/// whatever name or link it was reached.
struct FileIdentity {
  uint64_t device;
  uint64_t inode;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// The identity in a file's status (a `struct stat`; a template, so that
/// this needs no system header).
template <typename Status>
FileIdentity identity_of(const Status& status) {
  return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

}  // namespace convrt::base

#endif  // CONVRT_BASE_FILE_IDENTITY_H_
