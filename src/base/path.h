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

/// Where the extension of the last part of `name` begins, or npos. A
/// leading dot (".hidden") is no extension.
inline size_t extension_at(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot <= start ? std::string::npos : dot;
}

/// `name` with its last extension replaced by `extension`, or `extension`
/// added to a name that has none: "song.vgz" and ".bin" give "song.bin",
/// "a.b/c" "a.b/c.bin". The name every program makes for an output beside
/// its input.
inline std::string with_extension(const std::string& name, const std::string& extension) {
  const size_t dot = extension_at(name);
  return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

}  // namespace convrt::base

#endif  // CONVRT_BASE_PATH_H_
