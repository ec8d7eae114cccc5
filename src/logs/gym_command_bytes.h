#ifndef CONVRT_LOGS_GYM_COMMAND_BYTES_H_
#define CONVRT_LOGS_GYM_COMMAND_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "base/byte_source.h"
#include "logs/chain_source.h"
#include "logs/inflate_source.h"
#include "logs/output_limit.h"
#include "logs/unpacked_log.h"

namespace convrt::logs {

/// The command bytes of a GYM log whose start has been read: the first
/// `skip` bytes of its head dropped, the rest inflated when a "GYMX" header
/// says they are packed. They count against `limit` (`OutputLimitError`
/// past it), and their frame ends against `max_frames` (0 for no bound,
/// else `FrameLimitError`); at their end the log's gzip layers are read to
/// theirs.
class GymCommandBytes : public base::ByteSource {
 public:
  /// A plain GYM log's frame ends are bounded by the consumer instead when
  /// `bound_frames` is given and takes the bound.
  GymCommandBytes(UnpackedLog& log, size_t skip, OutputLimit& limit, uint64_t max_frames,
                  const std::function<bool(uint64_t)>& bound_frames = {});
  size_t read(uint8_t* data, size_t capacity) override;

 private:
  /// Counts the frame ends among `size` bytes of commands read at `at`.
  void count_frames(const uint8_t* data, size_t size, uint64_t at);

  UnpackedLog& log_;
  ChainSource rest_;
  std::unique_ptr<InflateSource> inflated_;
  OutputLimit& limit_;
  uint64_t base_;  ///< The offset of the first command byte: in the file, or 0 in inflated commands.
  uint64_t read_ = 0;
  uint64_t max_frames_;
  uint64_t frames_ = 0;
  size_t passing_ = 0;
  /// The consumer bounds the frames: a block that passes the output limit
  /// goes to it first, and the limit's refusal comes at the next read, as
  /// the bound came before the limit when counted here.
  bool bounded_downstream_ = false;
  std::exception_ptr past_limit_;  ///< Bytes of a command or header still to pass before the next command.
};

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_GYM_COMMAND_BYTES_H_
