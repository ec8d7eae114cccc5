/*
 * Gathers the head over as many reads as it takes, then tells the kind from it and parses a GYMX
 * header.
 */
#include "logs/log_start.h"

namespace convrt::logs {

LogStart read_log_start(base::ByteSource& source) {
  LogStart start;
  start.head.resize(GymxHeader::kSize);
  size_t filled = 0;
  while (filled < start.head.size()) {
    const size_t n = source.read(start.head.data() + filled, start.head.size() - filled);
    if (n == 0) {
      break;
    }
    filled += n;
  }
  // Drops the unfilled zeros of the first resize: a log of 3 bytes leaves a head of 3.
  start.head.resize(filled);
  start.kind = format::log_kind(start.head.data(), start.head.size());
  if (start.kind == format::LogKind::kGymx) {
    start.gymx = GymxHeader::parse(start.head);
  }
  return start;
}

}  // namespace convrt::logs
