/*
 * Chains counting and unpacking over the file, then makes one of two readers, picked by the kind
 * of the unpacked log.
 */
#include "logs/opened_log.h"

namespace convrt::logs {

OpenedLog::OpenedLog(base::ByteSource& file, ReadOptions options)
    : limit_(options), counted_(file, limit_), unpacked_(counted_), kind_(unpacked_.start().kind) {
  if (kind_ == format::LogKind::kVgm) {
    vgm_ = std::make_unique<vgm::VgmReader>(unpacked_, std::move(options), &limit_);
    return;
  }
  const size_t header = kind_ == format::LogKind::kGymx ? GymxHeader::kSize : 0;
  commands_ =
      std::make_unique<GymCommandBytes>(unpacked_, header, limit_, options.max_frames, options.bound_frames);
  // Moved only now, as the constructor above reads `packed_size` through the start's header.
  gymx_ = std::move(unpacked_.start().gymx);
}

}  // namespace convrt::logs
