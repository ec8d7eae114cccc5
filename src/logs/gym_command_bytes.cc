#include "logs/gym_command_bytes.h"

namespace convrt::logs {

GymCommandBytes::GymCommandBytes(LogStart& start, base::ByteSource& log, size_t skip)
    : rest_(std::move(start.head), log, skip) {
  if (start.kind == format::LogKind::kGymx && start.gymx->packed_size != 0) {
    inflated_ = std::make_unique<InflateSource>(rest_, start.gymx->packed_size);
  }
}

}  // namespace convrt::logs
