#ifndef CONVRT_FILES_RESULT_FILE_H_
#define CONVRT_FILES_RESULT_FILE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "base/byte_source.h"
#include "base/file_identity.h"
#include "files/descriptor.h"
#include "files/file_error.h"
#include "files/system_calls.h"
#include "files/temporary_file.h"

namespace convrt::files {

/// Puts a result in the place of OUT the way careful tools do, leaving OUT
/// as `>` would: the same file (and so its owner, group, mode, ACL and other
/// links), or a new one with what a new file gets. The result is first made
/// in full in a temporary file, so that a refusal or a failure leaves OUT as
/// it was; `commit` then puts it in place by what OUT turns out to be:
/// - `-`, `/dev/stdout`, `/dev/stderr`, `/dev/fd/N`, `/proc/self/fd/N` (and
///   links to them): written through the descriptor they name, never
///   followed or renamed, so the shell's `>>` holds;
/// - a device, FIFO, socket or terminal: opened by its path and written;
/// - a new file: made beside where it goes and renamed there;
/// - a regular file: refused as `>` refuses it (no permission, say). It is
///   replaced by renaming only where the new file comes out as the old one
///   was: a single link, the same owner, group and mode, no ACL and no
///   set-user or set-group ID bit. Otherwise it is rewritten in place, with
///   its room reserved first and the ending signals held, so that it is
///   either as it was or wholly new;
/// - a symbolic link: followed, its target written as above, the link kept.
/// The temporary file goes beside OUT when it is to be renamed, otherwise in
/// $TMPDIR, and is removed on every way out (see `install_signal_cleanup`).
/// Several may be in the making at once, in one thread each.
class ResultFile : public base::ByteSink {
 public:
  /// Examines OUT and makes the temporary file; throws `FileError` for an
  /// OUT that cannot be written (a folder, a file `>` may not write) and for
  /// OUT being the file of `input`, the identity of the file the result is
  /// made from.
  /// With `unnamed`, a result renamed into its place is made in a file
  /// with no name where the file system makes one (see `TemporaryFile`).
  ResultFile(const std::string& out, const std::optional<base::FileIdentity>& input,
             SystemCalls& calls = SystemCalls::real(), bool unnamed = false);
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  /// Adds to the result in the making.
  void write(const uint8_t* data, size_t size) override;

  /// Puts the finished result in place; one renamed into its place is made
  /// durable first (`fsync`), so that a power loss leaves OUT whole, old or new.
  void commit();

  /// The same for a result that goes with others (`ResultBatch`): one that
  /// is to be renamed into its place is left ready, its bytes written but
  /// neither made durable nor renamed, and true returned; any other is put
  /// in place at once, and false returned.
  bool commit_later();
  /// Renames a result `commit_later` left ready into its place, once it is
  /// durable. One that was new is not put over a file made meanwhile that
  /// another program holds locked.
  void place();
  /// The descriptor of a result left ready, and the folder it goes into.
  [[nodiscard]] int ready_descriptor() const;
  [[nodiscard]] std::string folder() const;
  /// Whether nothing had OUT's name when it was examined.
  [[nodiscard]] bool is_new() const { return is_new_; }
  /// OUT as the user named it.
  [[nodiscard]] const std::string& name() const { return out_; }

 private:
  enum class Kind : uint8_t { kDescriptor, kDirect, kInPlace, kReplace };

  void take_descriptor(int fd, const std::optional<base::FileIdentity>& input);
  void take_regular_file(const std::optional<base::FileIdentity>& input);
  [[nodiscard]] bool replace_keeps_all();
  void rewrite_in_place();
  void put_in_place();
  /// Gives a new output its name where nothing has it yet; false if something does.
  bool place_new();
  void copy_to(int fd) const;
  /// A failure of the temporary file, as errno tells it, named by OUT.
  [[noreturn]] void fail_temporary(FileOperation operation) const;

  SystemCalls& calls_;
  std::string out_;     ///< As the user named it, for messages.
  std::string target_;  ///< OUT with its links followed, as a name.
  Kind kind_ = Kind::kReplace;
  bool is_new_ = false;  ///< OUT was not there when it was examined.
  bool unnamed_;
  int descriptor_ = -1;  ///< The one OUT names.
  Descriptor in_place_;  ///< OUT, opened to be rewritten in place.
  std::optional<TemporaryFile> temporary_;
};

/// The descriptor that `-`, `/dev/stdout`, `/dev/stderr`, `/dev/fd/N` or
/// `/proc/self/fd/N` names, or -1 for any other name. N is written as the
/// system writes it (no leading zero), so `/dev/fd/01` is no descriptor's.
int named_descriptor(const std::string& name);

/// How messages name OUT when it names a descriptor that is a terminal,
/// where bytes that are not text would garble the screen: "standard output"
/// for `-`, `/dev/stdout` or descriptor 1. Nullopt for any other OUT.
std::optional<std::string> terminal_named(const std::string& out);

}  // namespace convrt::files

#endif  // CONVRT_FILES_RESULT_FILE_H_
