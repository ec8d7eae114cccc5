#include "logs/gym_command_bytes.h"

#include <array>
#include <bit>
#include <cstring>

#include "format/gym_command.h"
#include "format/gym_header.h"
#include "format/ym2612.h"

namespace convrt::logs {

namespace {

/// Eight bytes in memory order as one number, to compare command heads.
constexpr uint64_t bytes8(std::array<uint8_t, 8> bytes) { return std::bit_cast<uint64_t>(bytes); }

}  // namespace

GymCommandBytes::GymCommandBytes(UnpackedLog& log, size_t skip, OutputLimit& limit, uint64_t max_frames,
                                 const std::function<bool(uint64_t)>& bound_frames)
    : log_(log),
      rest_(std::move(log.start().head), log.rest(), skip),
      limit_(limit),
      base_(skip),
      max_frames_(max_frames) {
  const LogStart& start = log.start();
  if (start.kind == format::LogKind::kGymx && start.gymx->packed_size != 0) {
    inflated_ = std::make_unique<InflateSource>(rest_, start.gymx->packed_size);
    base_ = 0;  // offsets in the inflated commands
  }
  // The consumer's count follows the header rule, as this one does for a
  // plain GYM log only.
  if (max_frames_ != 0 && start.kind == format::LogKind::kGym && bound_frames && bound_frames(max_frames_)) {
    bounded_downstream_ = true;
    max_frames_ = 0;
  }
}

size_t GymCommandBytes::read(uint8_t* data, size_t capacity) {
  if (past_limit_) [[unlikely]] {
    std::rethrow_exception(past_limit_);
  }
  const size_t n = inflated_ ? inflated_->read(data, capacity) : rest_.read(data, capacity);
  if (max_frames_ != 0) {
    count_frames(data, n, base_ + read_);
  }
  if (bounded_downstream_) {
    try {
      limit_.add(n, base_ + limit_.ceiling());
    } catch (const OutputLimitError&) {
      past_limit_ = std::current_exception();
    }
  } else {
    limit_.add(n, base_ + limit_.ceiling());
  }
  read_ += n;
  if (n == 0) {
    log_.check_to_end(limit_.reading_bound());
  }
  return n;
}

void GymCommandBytes::count_frames(const uint8_t* data, size_t size, uint64_t at) {
  // Each byte in command position steps by its command's length: frame
  // ends are counted without a branch, and the bound is checked per block.
  static constexpr std::array<uint8_t, 256> kLength = [] {
    std::array<uint8_t, 256> lengths{};
    for (size_t code = 0; code < lengths.size(); ++code) {
      lengths[code] = format::kGymCommandShapes[code].length;
    }
    return lengths;
  }();
  // A plain log's header is skipped unread, by the converter's rule.
  const size_t first =
      read_ == 0 && size > 0 && base_ == 0 && !inflated_ ? format::header_size(data[0]) : passing_;
  size_t i = first;
  uint64_t frames = frames_;
  // Runs of sample writes, most of a real log's bytes, three at a time.
  constexpr uint64_t kThreeHeads = bytes8({0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF});
  constexpr uint64_t kThreeSamples =
      bytes8({format::kWritePort0, format::kSampleRegister, 0, format::kWritePort0, format::kSampleRegister,
              0, format::kWritePort0, format::kSampleRegister});
  while (i + sizeof(uint64_t) + 1 <= size) {
    uint64_t word = 0;
    std::memcpy(&word, data + i, sizeof word);
    if ((word & kThreeHeads) == kThreeSamples) {
      i += 9;
      continue;
    }
    frames += data[i] == format::kFrameEnd ? 1 : 0;
    i += kLength[data[i]];
  }
  for (; i < size; i += kLength[data[i]]) {
    frames += data[i] == format::kFrameEnd ? 1 : 0;
  }
  if (frames > max_frames_) [[unlikely]] {
    // Where the frame past the bound is: walked again, up to it.
    size_t j = first;
    for (; frames_ <= max_frames_; j += kLength[data[j]]) {
      frames_ += data[j] == format::kFrameEnd ? 1 : 0;
      if (frames_ > max_frames_) {
        throw FrameLimitError(max_frames_, at + j);
      }
    }
  }
  frames_ = frames;
  passing_ = i - size;
}

}  // namespace convrt::logs
