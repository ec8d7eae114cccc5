#include "logs/opened_log.h"

namespace convrt::logs {

OpenedLog::OpenedLog(base::ByteSource& file, ReadOptions options)
    : unpacked_(file), kind_(unpacked_.start().kind) {
  if (kind_ == format::LogKind::kVgm) {
    vgm_ = std::make_unique<vgm::VgmReader>(unpacked_, std::move(options));
    return;
  }
  const size_t header = kind_ == format::LogKind::kGymx ? GymxHeader::kSize : 0;
  commands_ = std::make_unique<GymCommandBytes>(unpacked_, header, options.max_output);
  gymx_ = std::move(unpacked_.start().gymx);
}

}  // namespace convrt::logs
