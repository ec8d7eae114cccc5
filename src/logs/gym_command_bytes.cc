#include "logs/gym_command_bytes.h"

namespace convrt::logs {

GymCommandBytes::GymCommandBytes(UnpackedLog& log, size_t skip, uint64_t max_output)
    : log_(log),
      rest_(std::move(log.start().head), log.rest(), skip),
      limit_(max_output),
      past_limit_(skip + max_output) {
  const LogStart& start = log.start();
  if (start.kind == format::LogKind::kGymx && start.gymx->packed_size != 0) {
    inflated_ = std::make_unique<InflateSource>(rest_, start.gymx->packed_size);
    past_limit_ = max_output;  // offsets in the inflated commands
  }
}

size_t GymCommandBytes::read(uint8_t* data, size_t capacity) {
  const size_t n = inflated_ ? inflated_->read(data, capacity) : rest_.read(data, capacity);
  limit_.add(n, past_limit_);
  if (n == 0) {
    log_.check_to_end(limit_.most());
  }
  return n;
}

}  // namespace convrt::logs
