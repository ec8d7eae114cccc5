#ifndef CONVRT_LOGS_OPENED_LOG_H_
#define CONVRT_LOGS_OPENED_LOG_H_

#include <memory>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "format/log_kind.h"
#include "logs/gym_command_bytes.h"
#include "logs/gymx_header.h"
#include "logs/output_limit.h"
#include "logs/read_options.h"
#include "logs/unpacked_log.h"
#include "logs/vgm/vgm_reader.h"

namespace convrt::logs {

/// A log recognised by its content and opened to give its GYM commands: the
/// one place that decides how each kind of log is read. Gzip layers are
/// inflated first; a GYMX header is dropped and its packed commands
/// inflated; a VGM is turned into GYM commands by its reader. Either way
/// the log makes at most `ReadOptions::max_output` bytes of GYM commands in
/// all (less for a small log, by default) and `ReadOptions::max_frames`
/// frame ends, and at the end of the commands every gzip layer is read to
/// its end, so that a cut trailer is refused.
class OpenedLog {
 public:
  explicit OpenedLog(base::ByteSource& file, ReadOptions options = {});
  OpenedLog(const OpenedLog&) = delete;
  OpenedLog& operator=(const OpenedLog&) = delete;

  /// kGym, kGymx or kVgm: what the log is once inflated.
  [[nodiscard]] format::LogKind kind() const { return kind_; }
  /// Whether the file was gzipped.
  [[nodiscard]] bool inflated() const { return unpacked_.inflated(); }
  /// The header of a GYMX log, or null.
  [[nodiscard]] const GymxHeader* gymx() const { return gymx_.get(); }
  /// The command bytes of a GYM or GYMX log, where a GYMX log's start
  /// after its header; null for a VGM.
  [[nodiscard]] base::ByteSource* gym_commands() { return commands_.get(); }
  /// The reader of a VGM, or null.
  [[nodiscard]] vgm::VgmReader* vgm() { return vgm_.get(); }

 private:
  OutputLimit limit_;
  CountedSource counted_;  ///< The file, its bytes counted for the limit.
  UnpackedLog unpacked_;
  format::LogKind kind_;
  std::unique_ptr<GymxHeader> gymx_;
  std::unique_ptr<GymCommandBytes> commands_;
  std::unique_ptr<vgm::VgmReader> vgm_;
};

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_OPENED_LOG_H_
