/*
 * Peeks at a log's head for a header, then replays those bytes ahead of the rest so that nothing
 * read is lost. CommandSource takes over the head, skips the header and inflates when the header
 * gives a packed size.
 */
#include "dump/log_start.h"

#include <algorithm>
#include <array>

namespace convrt::dump {

LogStart read_log_start(ByteSource& source) {
  LogStart start;
  start.head.resize(GymxHeader::kSize);
  size_t filled = 0;
  // A read may return fewer bytes than asked; 0 ends the log, so a short log leaves a shorter
  // head.
  while (filled < start.head.size()) {
    const size_t n = source.read(start.head.data() + filled, start.head.size() - filled);
    if (n == 0) {
      break;
    }
    filled += n;
  }
  start.head.resize(filled);
  start.gymx = GymxHeader::parse(start.head);
  if (start.gymx) {
    start.kind = LogStart::kGymx;
  }
  return start;
}

size_t ChainSource::read(uint8_t* data, size_t capacity) {
  if (position_ < head_.size()) {
    const size_t n = std::min(capacity, head_.size() - position_);
    std::copy_n(head_.data() + position_, n, data);
    position_ += n;
    return n;
  }
  return rest_.read(data, capacity);
}

CommandSource::CommandSource(LogStart& start, ByteSource& log, size_t skip)
    : rest_(std::move(start.head), log, skip) {
  // inflated_ reads through rest_, which holds the start of the packed data.
  if (start.kind == LogStart::kGymx && start.gymx->packed_size != 0) {
    inflated_ = std::make_unique<InflateSource>(rest_, start.gymx->packed_size);
  }
}

void write_raw_log(ByteSource& log, ByteSink& out) {
  LogStart start = read_log_start(log);
  CommandSource commands(start, log, start.kind == LogStart::kGymx ? GymxHeader::kSize : 0);
  std::array<uint8_t, kBlockSize> block{};
  for (;;) {
    const size_t n = commands.read(block.data(), block.size());
    if (n == 0) {
      break;
    }
    out.write(block.data(), n);
  }
}

}  // namespace convrt::dump
