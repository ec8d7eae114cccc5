/*
 * Answers what a name in the file system is, makes missing folders, and writes names in forms that
 * can be compared. `parent_folder` and `last_part` work on letters alone; `make_folders` and
 * `place_of` use them to climb from a name towards the root until a `stat` finds something there.
 * For comparing, `absolute_name` tidies the letters, while `place_of` and `Places::of` go by
 * device and inode. Those two must write the same text for one place, so their "file " and "in "
 * prefixes have to change together.
 */
#include "files/folders.h"

#include <algorithm>
#include <cerrno>

#include "files/file_error.h"

namespace convrt::files {

namespace {

/// The mode of what `name` names, or 0 where it cannot be examined.
mode_t mode_of(SystemCalls& calls, const std::string& name, bool follow_links) {
  struct stat info {};
  const int result = follow_links ? calls.stat(name.c_str(), &info) : calls.lstat(name.c_str(), &info);
  // Zero holds no file type, so `S_ISDIR` and `S_ISREG` are both false for it.
  return result == 0 ? info.st_mode : 0;
}

/// Whether a stat failure means that nothing is there (or that a part on
/// the way is no folder), so that there is something to make.
bool missing(int error) { return error == ENOENT || error == ENOTDIR; }

/// The last part of `name`, its trailing slashes left out.
std::string last_part(const std::string& name) {
  const size_t end = name.find_last_not_of('/');
  if (end == std::string::npos) {
    return {};
  }
  const size_t slash = name.find_last_of('/', end);
  // For "a/b//" `end` is 2 and `slash` is 1, so the one letter at 2 is kept: "b".
  return name.substr(slash == std::string::npos ? 0 : slash + 1,
                     end - (slash == std::string::npos ? 0 : slash + 1) + 1);
}

}  // namespace

bool exists(const std::string& name, SystemCalls& calls) {
  struct stat info {};
  return calls.stat(name.c_str(), &info) == 0;
}

bool is_folder(const std::string& name, SystemCalls& calls) { return S_ISDIR(mode_of(calls, name, true)); }

bool is_regular_file(const std::string& name, SystemCalls& calls) {
  return S_ISREG(mode_of(calls, name, true));
}

bool is_folder_itself(const std::string& name, SystemCalls& calls) {
  return S_ISDIR(mode_of(calls, name, false));
}

mode_t look_up(const std::string& name, bool follow_links, SystemCalls& calls) {
  struct stat info {};
  const int result = follow_links ? calls.stat(name.c_str(), &info) : calls.lstat(name.c_str(), &info);
  if (result != 0) {
    throw FileError(FileOperation::kExamine, name, errno);
  }
  return info.st_mode;
}

std::vector<FolderEntry> folder_names(const std::string& folder, SystemCalls& calls) {
  std::vector<FolderEntry> names;
  if (calls.read_folder(folder.c_str(), names) != 0) {
    throw FileError(FileOperation::kReadFolder, folder, errno);
  }
  std::sort(names.begin(), names.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return names;
}

std::string parent_folder(const std::string& name) {
  const size_t end = name.find_last_not_of('/');
  if (end == std::string::npos) {
    // A name of slashes alone is its own parent, so a caller that climbs has to stop at "/"
    // itself.
    return name.empty() ? "" : "/";
  }
  if (end + 1 < name.size()) {
    return name.substr(0, end + 1);  // "a/b/": the folder is "a/b" itself
  }
  const size_t slash = name.find_last_of('/', end);
  if (slash == std::string::npos) {
    return {};
  }
  // A run of slashes goes as a whole: "a//c" has `slash` at 2 and `kept` at 0, which gives "a".
  // Before the "c" of "//c" there are only slashes, so the answer is the root.
  const size_t kept = name.find_last_not_of('/', slash);
  return kept == std::string::npos ? "/" : name.substr(0, kept + 1);
}

void make_folders(const std::string& folder, SystemCalls& calls) {
  // The error names the whole folder asked for, even when one above it is what failed.
  const auto fail = [&](int error) { throw FileError(FileOperation::kMakeFolder, folder, error); };
  struct stat info {};
  if (calls.stat(folder.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) {
      fail(ENOTDIR);
    }
    return;
  }
  if (!missing(errno)) {
    fail(errno);
  }
  // The missing folders, from the deepest up to the first that is there.
  std::vector<std::string> to_make;
  std::string at = folder;
  for (;;) {
    const std::string part = last_part(at);
    // "." and ".." are there as soon as the folder before them is, so they are climbed past and
    // not made.
    if (part != "." && part != "..") {
      to_make.push_back(at);
    }
    at = parent_folder(at);
    if (at.empty()) {
      break;
    }
    if (calls.stat(at.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) {
        fail(ENOTDIR);
      }
      break;
    }
    if (!missing(errno)) {
      break;  // its making will tell why
    }
  }
  for (auto name = to_make.rbegin(); name != to_make.rend(); ++name) {
    if (calls.mkdir(name->c_str(), 0777) != 0) {
      // `errno` is saved before `is_folder`, whose `stat` may overwrite it. A folder found there
      // is accepted: another process may have made it meanwhile, and "a/b/" puts both "a/b" and
      // "a/b/" in the list, so the second `mkdir` meets the first one's folder.
      const int error = errno;
      if (error != EEXIST || !is_folder(*name, calls)) {
        fail(error);
      }
    }
  }
}

std::string absolute_name(const std::string& name, SystemCalls& calls) {
  return absolute_name(name, name.starts_with('/') ? std::string() : calls.current_folder());
}

std::string absolute_name(const std::string& name, const std::string& here) {
  std::string whole = name;
  if (!name.starts_with('/') && !here.empty()) {
    whole = here + "/" + name;
  }
  std::vector<std::string> parts;
  bool ends_in_folder = false;
  // `<=` lets a trailing slash yield a last, empty part: "a/b/" is cut into "a", "b" and "", and
  // the empty one sets `ends_in_folder`.
  for (size_t at = 0; at <= whole.size();) {
    size_t slash = whole.find('/', at);
    if (slash == std::string::npos) {
      slash = whole.size();
    }
    const std::string part = whole.substr(at, slash - at);
    ends_in_folder = part.empty() || part == "." || part == "..";
    // With no part left to undo, ".." is dropped at the root, where "/.." is "/", but kept in a
    // relative name: "x/../../y" becomes "../y".
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!whole.starts_with('/')) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string normal = whole.starts_with('/') ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    normal += (i > 0 ? "/" : "") + parts[i];
  }
  if (ends_in_folder && !parts.empty() && parts.back() != "..") {
    normal += "/";
  }
  return normal.empty() ? "." : normal;
}

}  // namespace convrt::files

namespace convrt::files {

namespace {

/// A file's device and inode, as `place_of` writes them.
std::string identity(const struct stat& info) {
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

}  // namespace

std::string place_of(const std::string& name, SystemCalls& calls) {
  struct stat info {};
  if (calls.stat(name.c_str(), &info) == 0) {
    return "file " + identity(info);
  }
  // The parts that are not there yet, from the last up, below the deepest
  // folder that is.
  std::vector<std::string> below = {last_part(name)};
  std::string at = parent_folder(name);
  for (;;) {
    const std::string folder = at.empty() ? "." : at;
    // The `stat` that succeeds leaves the folder it found in `info`, whose identity begins the
    // text below. An empty `at` stands for the working folder.
    if (calls.stat(folder.c_str(), &info) == 0 || at.empty() || at == "/") {
      break;
    }
    below.push_back(last_part(at));
    at = parent_folder(at);
  }
  std::vector<std::string> parts;
  for (auto part = below.rbegin(); part != below.rend(); ++part) {
    if (*part == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      }
    } else if (*part != "." && !part->empty()) {
      parts.push_back(*part);
    }
  }
  std::string place = "in " + identity(info);
  for (const std::string& part : parts) {
    place += "/" + part;
  }
  return place;
}

std::string Places::of(const std::string& name) {
  const std::string last = last_part(name);
  // Such a last part is no entry of its own in the folder before it: "real/.." lies above "real",
  // so joining the two texts would name the wrong place.
  if (last.empty() || last == "." || last == "..") {
    return place_of(name, calls_);
  }
  const std::string parent = parent_folder(name);
  const std::string folder = parent.empty() ? "." : parent;
  // The key is the folder as spelled, so two links to one folder are looked at once each. Entries
  // are not renewed: answers rest on each folder as first seen.
  auto known = folders_.find(folder);
  if (known == folders_.end()) {
    known = folders_.emplace(folder, place_of(folder, calls_)).first;
  }
  constexpr std::string_view kThere = "file ";
  const std::string& place = known->second;
  if (!place.starts_with(kThere)) {
    return place + "/" + last;  // the folder is not there, and so neither is the file
  }
  struct stat info {};
  if (calls_.stat(name.c_str(), &info) == 0) {
    return "file " + identity(info);
  }
  // The folder's "file 8:12" turns into "in 8:12/new.bin", the text `place_of` gives a file
  // missing from that folder.
  return "in " + place.substr(kThere.size()) + "/" + last;
}

}  // namespace convrt::files
