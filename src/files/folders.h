#ifndef CONVRT_FILES_FOLDERS_H_
#define CONVRT_FILES_FOLDERS_H_

#include <map>
#include <string>
#include <vector>

#include "files/system_calls.h"

namespace convrt::files {

/// What a name is, as far as the programs ask: links followed, except by
/// `is_folder_itself`. A name that cannot be examined is none of these.
bool exists(const std::string& name, SystemCalls& calls = SystemCalls::real());
bool is_folder(const std::string& name, SystemCalls& calls = SystemCalls::real());
bool is_regular_file(const std::string& name, SystemCalls& calls = SystemCalls::real());
/// A folder, and not a symbolic link to one.
bool is_folder_itself(const std::string& name, SystemCalls& calls = SystemCalls::real());

/// The mode of what `name` is, links followed or not; throws `FileError`
/// when it cannot be looked up (no search permission on a folder on the
/// way, a name too long, a link to nothing).
mode_t look_up(const std::string& name, bool follow_links, SystemCalls& calls = SystemCalls::real());

/// The names in `folder`, sorted by their bytes, each with its type where
/// the folder tells it; throws `FileError` when it cannot be read.
std::vector<FolderEntry> folder_names(const std::string& folder, SystemCalls& calls = SystemCalls::real());

/// The folder that holds the last part of `name`, as written: "a/b" of
/// "a/b/c" and of "a/b/", "/" of "/c", and nothing for a bare name.
std::string parent_folder(const std::string& name);

/// Makes `folder` and every folder above it that is missing, as `mkdir -p`
/// does; a folder already there is no fault. Throws `FileError` naming
/// `folder` when a part of it is not a folder or cannot be made.
void make_folders(const std::string& folder, SystemCalls& calls = SystemCalls::real());

/// Where a file named `name` is, by identity: the file's own device and
/// inode when it exists, else those of the deepest folder of its path that
/// exists, then the parts below that folder and the last part, by their
/// letters. Two names of one place give one text, whatever links, "." or
/// ".." they go through (a ".." after a link leads where the system leads
/// it); a relative name is taken from the working folder.
std::string place_of(const std::string& name, SystemCalls& calls = SystemCalls::real());

/// `place_of` for many names: what it learns of each folder is kept, so that
/// each name of a folder already looked at costs one look, and none where the
/// folder is not there (nor is anything below it).
class Places {
 public:
  explicit Places(SystemCalls& calls = SystemCalls::real()) : calls_(calls) {}
  [[nodiscard]] std::string of(const std::string& name);

 private:
  SystemCalls& calls_;
  std::map<std::string, std::string> folders_;  ///< Each folder's `place_of`.
};

/// `name` from the root, by its letters alone: the working folder before a
/// relative name, no "." parts, no part undone by a ".." after it, single
/// slashes. Two names of one file by other links stay two. A relative name
/// stays relative where the working folder cannot be told.
std::string absolute_name(const std::string& name, SystemCalls& calls = SystemCalls::real());
/// The same with the working folder given (`SystemCalls::current_folder`),
/// for many names: empty where it cannot be told.
std::string absolute_name(const std::string& name, const std::string& here);

}  // namespace convrt::files

#endif  // CONVRT_FILES_FOLDERS_H_
