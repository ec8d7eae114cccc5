#ifndef CONVRT_FILES_RESULT_FILE_H_
#define CONVRT_FILES_RESULT_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace convrt::files {

/// How many results may be in the making at once, each of whose temporary
/// files a stop signal removes.
inline constexpr size_t kMostResults = 256;

/// Puts a result in the place of OUT the way careful tools do. The result is
/// first made in full in a temporary file (beside a regular OUT, so that it
/// can be renamed over it; otherwise in $TMPDIR), so that a refusal or a
/// failure leaves OUT untouched. `commit` then puts it in place by what OUT
/// turns out to be:
/// - `-`, `/dev/stdout`, `/dev/stderr`, `/dev/fd/N`: written through the
///   descriptor they name, never followed or renamed;
/// - a device, FIFO, socket or terminal: written directly;
/// - a new file: created with the mode the umask gives;
/// - a regular file with one link: replaced atomically, keeping its mode; with
///   several links, or in a folder where no file can be made, rewritten in
///   place;
/// - a symbolic link: followed, its target written as above, the link kept.
/// The temporary file is removed on every way out, and by SIGINT, SIGTERM and
/// SIGHUP, after which the program dies by the signal. Up to `kMostResults`
/// results may be made at once, on as many threads.
class ResultFile {
 public:
  /// Examines OUT and makes the temporary file; throws `base::Error` for an OUT
  /// that cannot be written (a folder, say).
  explicit ResultFile(const std::string& out);
  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  /// Where the result is to be made.
  [[nodiscard]] const std::string& temporary_path() const { return temporary_; }

  /// Puts the finished result in place.
  void commit();

 private:
  enum class Kind : uint8_t { kDescriptor, kDirect, kInPlace, kReplace };

  void make_temporary(const std::string& folder);
  void copy_to(int fd) const;

  std::string out_;     ///< As the user named it, for messages.
  std::string target_;  ///< The file written: OUT with its links followed.
  Kind kind_ = Kind::kReplace;
  int descriptor_ = -1;  ///< For `Kind::kDescriptor`.
  mode_t mode_ = 0;      ///< For `Kind::kReplace`.
  uid_t owner_ = 0;
  gid_t group_ = 0;
  bool keep_owner_ = false;
  std::string temporary_;
  int temporary_fd_ = -1;
  int slot_ = -1;  ///< Where a signal handler finds the temporary file.
};

/// Removes the temporary file of the result being made when SIGINT, SIGTERM or
/// SIGHUP arrives, then lets the signal end the program.
void install_result_cleanup();

}  // namespace convrt::files

#endif  // CONVRT_FILES_RESULT_FILE_H_
