#ifndef CONVRT_BASE_PATH_H_
#define CONVRT_BASE_PATH_H_

#include <string>

namespace convrt::base {

/// The folder a path names its file in: "." for a bare name, "/" for a file
/// of the root.
inline std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

/// The last part of a path: the file's own name.
inline std::string file_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

}  // namespace convrt::base

#endif  // CONVRT_BASE_PATH_H_
