#include "batch/plan.h"

#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "base/error.h"
#include "base/path.h"
#include "files/file_error.h"
#include "files/folders.h"
#include "files/safe_text.h"

namespace convrt::batch {

namespace {

/// The last component of `name`.
std::string base_name(const std::string& name) {
  std::string trimmed = name;
  while (trimmed.size() > 1 && trimmed.back() == '/') {
    trimmed.pop_back();
  }
  const size_t slash = trimmed.find_last_of('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

/// Adds the logs under `folder` (at `relative` below the FILE named) to
/// `jobs`, by each folder's names in sorted order, a subfolder's logs where
/// its name falls. A name that cannot be looked up is a failure of its own:
/// what the walk cannot see is told, not passed over.
void walk(const std::string& folder, const std::string& relative, const BatchArguments& line,
          std::vector<Job>& jobs) {
  std::vector<files::FolderEntry> names;
  try {
    names = files::folder_names(folder);
  } catch (const files::FileError& fault) {
    jobs.push_back({folder, "", "cannot read the folder: " + fault.reason});
    return;
  }
  using Type = files::FolderEntry::Type;
  bool searchable = false;
  for (const auto& [name, type] : names) {
    const std::string path = joined(folder, name);
    const std::string below = relative.empty() ? name : relative + "/" + name;
    // What the folder tells of a name spares a look at it, once a look in
    // this folder has shown that its names can be looked up and while the
    // path stays within the longest the system takes; a symbolic link is
    // looked at. Links to folders are not followed: a link cycle would
    // never end.
    Type known = type;
    if (type == Type::kUnknown || !searchable || path.size() >= PATH_MAX) {
      try {
        const mode_t itself = files::look_up(path, false);
        searchable = true;
        known = S_ISDIR(itself) ? Type::kFolder
                : S_ISREG(S_ISLNK(itself) && has_log_extension(name) ? files::look_up(path, true) : itself)
                    ? Type::kRegular
                    : Type::kOther;
      } catch (const files::FileError& fault) {
        jobs.push_back({path, "", "cannot look it up: " + fault.reason});
        continue;
      }
    }
    if (known == Type::kFolder) {
      walk(path, below, line, jobs);
    } else if (known == Type::kRegular && has_log_extension(name)) {
      jobs.push_back({path, output_name(line.folder ? joined(*line.folder, below) : path), "", true});
    }
  }
}

}  // namespace

std::string output_name(const std::string& name) { return base::with_extension(name, ".bin"); }

bool has_log_extension(const std::string& name) {
  const size_t dot = base::extension_at(name);
  if (dot == std::string::npos) {
    return false;
  }
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return extension == "gym" || extension == "gymx" || extension == "vgm" || extension == "vgz";
}

std::vector<Job> plan_jobs(const BatchArguments& line) {
  std::vector<Job> jobs;
  for (const std::string& file : line.files) {
    if (line.recursive && file != "-" && files::is_folder(file)) {
      const size_t before = jobs.size();
      walk(file, "", line, jobs);
      if (jobs.size() == before) {
        jobs.push_back({file, "", "no logs in " + file, false, true});
      }
      continue;
    }
    if (!line.out && !line.folder && file != "-" && files::exists(file) && !files::is_regular_file(file) &&
        !files::is_folder(file)) {
      // A device, a FIFO, /dev/stdin: no output goes beside it, in /dev or
      // where a descriptor's name points.
      throw base::UsageError(
          files::safe_text(file) +
          " is not a regular file (a device, a pipe or a descriptor): its output needs -o OUT "
          "or -d DIR");
    }
    const std::string output = line.out      ? *line.out
                               : line.folder ? joined(*line.folder, output_name(base_name(file)))
                                             : output_name(file);
    jobs.push_back({file, output, "", file != "-" && files::is_regular_file(file)});
  }
  std::map<std::string, const Job*> writers;
  files::Places places;
  for (const Job& job : jobs) {
    if (job.output.empty() || job.output == "-") {
      continue;
    }
    // By identity: two names of one folder, through links or "..", clash too.
    const std::string key = places.of(job.output);
    const auto [at, added] = writers.emplace(key, &job);
    if (!added) {
      throw base::UsageError(files::safe_text(at->second->input) + " and " + files::safe_text(job.input) +
                             " would both write " + files::safe_text(job.output));
    }
  }
  return jobs;
}

}  // namespace convrt::batch
