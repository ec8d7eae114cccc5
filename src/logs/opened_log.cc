#include "logs/opened_log.h"

namespace convrt::logs {

OpenedLog::OpenedLog(base::ByteSource& file, ReadOptions options)
    : unpacked_(file), kind_(unpacked_.start().kind) {
  LogStart& start = unpacked_.start();
  if (kind_ == format::LogKind::kVgm) {
    vgm_ = std::make_unique<vgm::VgmReader>(start, unpacked_.rest(), std::move(options));
    return;
  }
  const size_t header = kind_ == format::LogKind::kGymx ? GymxHeader::kSize : 0;
  commands_ = std::make_unique<GymCommandBytes>(start, unpacked_.rest(), header);
  gymx_ = std::move(start.gymx);
}

}  // namespace convrt::logs
