#include "driver/posix/posix_disk.h"

#include <cerrno>

#include "base/path.h"
#include "driver/fatal_error.h"
#include "driver/posix/interrupt.h"
#include "files/file_error.h"
#include "files/folders.h"
#include "files/growing_output.h"
#include "files/live_input.h"

namespace convrt::driver::posix {

namespace {

using files::SystemCalls;

/// The message of a failed open.
std::string_view open_failure(SystemCalls& calls, Operation operation, const std::string& name, int error) {
  std::string_view text = message::kPathFileAccessError;
  switch (error) {
    case ENOENT:
      text = operation == Operation::kOpenInput && files::is_folder(base::folder_of(name), calls)
                 ? message::kFileNotFound
                 : message::kPathNotFound;
      break;
    case ENOTDIR:
      text = message::kPathNotFound;
      break;
    case ENAMETOOLONG:
      text = message::kBadFileName;
      break;
    case EMFILE:
    case ENFILE:
    case ENOSPC:  // no room for a new directory entry
    case EDQUOT:
      text = message::kTooManyFiles;
      break;
    case EAGAIN:  // a mandatory lock
      text = message::kPermissionDenied;
      break;
    default:
      break;
  }
  return text;
}

/// The message of a failure to store bytes: no room (a full disk, a quota,
/// a file-size limit), or any other.
std::string_view storing_failure(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? message::kDiskFull
                                                              : message::kPathFileAccessError;
}

/// A failure of the file layer in the words of the fatal error report;
/// `opening` is the operation of the report while a file is being opened.
FatalError fatal(const files::FileError& error, SystemCalls& calls, Operation opening) {
  using files::FileOperation;
  switch (error.operation) {
    case FileOperation::kOpen:
      return {open_failure(calls, opening, error.file, error.error_number), opening, error.error_number};
    case FileOperation::kCompare:
      return {message::kSameFile, opening, error.error_number};
    case FileOperation::kLock:
      return {message::kPermissionDenied, opening, error.error_number};
    case FileOperation::kRead:
      return {message::kPathFileAccessError, Operation::kRead, error.error_number};
    case FileOperation::kWrite:
      return {storing_failure(error.error_number), Operation::kWrite, error.error_number};
    case FileOperation::kClose:
      return {storing_failure(error.error_number), Operation::kClose, error.error_number};
    default:
      return {message::kPathFileAccessError, opening, error.error_number};
  }
}

/// The signals of `install_interrupt_handlers`, as the file layer asks for them.
struct SignalInterruption : files::Interruption {
  [[nodiscard]] bool arrived() const override { return interrupted(); }
  [[noreturn]] void raise() const override { throw Interrupted{}; }
};

/// The one interruption every file of the converter gives way to.
const files::Interruption& signals() {
  static const SignalInterruption interruption;
  return interruption;
}

class PosixInput : public LogFile {
 public:
  PosixInput(const std::string& name, SystemCalls& calls) try : calls_(calls), file_(name, signals(), calls) {
  } catch (const files::FileError& error) {
    throw fatal(error, calls, Operation::kOpenInput);
  }
  size_t read(uint8_t* data, size_t capacity) override {
    try {
      return file_.read(data, capacity);
    } catch (const files::FileError& error) {
      throw fatal(error, calls_, Operation::kRead);
    }
  }
  void close() override {
    try {
      file_.close();
    } catch (const files::FileError& error) {
      throw fatal(error, calls_, Operation::kClose);
    }
  }
  [[nodiscard]] std::optional<base::FileIdentity> identity() const override { return file_.identity(); }

 private:
  SystemCalls& calls_;
  files::LiveInput file_;
};

class PosixOutput : public OutputFile {
 public:
  PosixOutput(const std::string& name, const LogFile& input, SystemCalls& calls) try
      : calls_(calls), file_(name, input.identity(), signals(), calls) {
  } catch (const files::FileError& error) {
    throw fatal(error, calls, Operation::kOpenOutput);
  }
  void write(const uint8_t* data, size_t size) override {
    try {
      file_.write(data, size);
    } catch (const files::FileError& error) {
      throw fatal(error, calls_, Operation::kWrite);
    }
  }
  void stop_blocking() override { file_.stop_blocking(); }
  void close() override {
    try {
      file_.close();
    } catch (const files::FileError& error) {
      throw fatal(error, calls_, Operation::kClose);
    }
  }

 private:
  SystemCalls& calls_;
  files::GrowingOutput file_;
};

}  // namespace

std::unique_ptr<LogFile> PosixDisk::open_input(const std::string& name) {
  return std::make_unique<PosixInput>(name, calls_);
}

std::unique_ptr<OutputFile> PosixDisk::open_output(const std::string& name, const LogFile& input) {
  return std::make_unique<PosixOutput>(name, input, calls_);
}

}  // namespace convrt::driver::posix
