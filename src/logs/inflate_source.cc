/*
 * Pulls packed blocks from `packed_`, runs them through zlib and hands out the inflated bytes.
 * With an expected size there is one stream, whose output is checked against that size; without
 * one, the end of a stream starts a look for another gzip member. Input that zlib has not used yet
 * stays in the block for the next read.
 */
#include "logs/inflate_source.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace convrt::logs {

// zlib keeps a pointer back to its `z_stream`, and `next_in` points into `input`: held on the
// heap, neither moves.
struct InflateSource::State {
  z_stream stream{};
  std::array<uint8_t, base::kBlockSize> input{};
};

InflateSource::InflateSource(base::ByteSource& packed, uint64_t expected_size)
    : InflateSource(packed, std::optional<uint64_t>(expected_size), "the packed commands") {}

std::unique_ptr<InflateSource> InflateSource::gzip_members(base::ByteSource& packed) {
  return std::unique_ptr<InflateSource>(new InflateSource(packed, std::nullopt, "the gzip data"));
}

InflateSource::InflateSource(base::ByteSource& packed, std::optional<uint64_t> expected_size,
                             std::string subject)
    : state_(std::make_unique<State>()),
      packed_(packed),
      expected_size_(expected_size),
      subject_(std::move(subject)) {
  // 15 + 32: a zlib or a gzip stream, told by its first bytes.
  if (inflateInit2(&state_->stream, 15 + 32) != Z_OK) {
    throw PackedDataError("cannot start inflating " + subject_);
  }
}

InflateSource::~InflateSource() { inflateEnd(&state_->stream); }

PackedDataError InflateSource::fault(const std::string& what) const {
  // Bytes read but not yet used by zlib are left out: 1000 taken with 200 still waiting gives
  // offset 800.
  return PackedDataError(subject_ + " " + what + " at offset " +
                         std::to_string(taken_ - state_->stream.avail_in));
}

bool InflateSource::another_member() {
  z_stream& z = state_->stream;
  // The two magic bytes may straddle a block: a lone 0x1F is moved to the front and the next read
  // lands behind it.
  if (z.avail_in < 2) {
    // Gather the next two bytes at the start of the input block.
    std::memmove(state_->input.data(), z.next_in, z.avail_in);
    z.next_in = state_->input.data();
    while (z.avail_in < 2) {
      const size_t n = packed_.read(state_->input.data() + z.avail_in, state_->input.size() - z.avail_in);
      if (n == 0) {
        return false;
      }
      taken_ += n;
      z.avail_in += static_cast<uInt>(n);
    }
  }
  if (z.next_in[0] != 0x1F || z.next_in[1] != 0x8B) {
    return false;  // what follows the last member is not read
  }
  inflateReset(&z);
  return true;
}

size_t InflateSource::read(uint8_t* data, size_t capacity) {
  z_stream& z = state_->stream;
  z.next_out = data;
  z.avail_out = static_cast<uInt>(std::min<size_t>(capacity, 1U << 30));
  // Stops once some bytes are made, even if the buffer is not full. An empty gzip member makes
  // none, so the loop goes on to the next one and does not return a 0 that would read as the end.
  while (!done_ && z.avail_out == capacity) {
    if (z.avail_in == 0) {
      const size_t n = packed_.read(state_->input.data(), state_->input.size());
      if (n == 0) {
        throw fault("end before their stream does");
      }
      taken_ += n;
      z.next_in = state_->input.data();
      z.avail_in = static_cast<uInt>(n);
    }
    const int result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      done_ = expected_size_ || !another_member();
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      throw fault(std::string("do not inflate: ") + (z.msg != nullptr ? z.msg : "bad data"));
    }
  }
  const size_t n = capacity - z.avail_out;
  produced_ += n;
  if (!expected_size_) {
    return n;
  }
  if (produced_ > *expected_size_) {
    throw PackedDataError(subject_ + " inflate to more than the " + std::to_string(*expected_size_) +
                          " bytes its header declares");
  }
  // Too few bytes are reported only at the empty read, after those that did inflate were handed
  // out: of 5000 declared and 4000 made, the 4000 come first.
  if (done_ && n == 0 && produced_ != *expected_size_) {
    throw PackedDataError(subject_ + " inflate to " + std::to_string(produced_) + " bytes, fewer than the " +
                          std::to_string(*expected_size_) + " its header declares");
  }
  return n;
}

}  // namespace convrt::logs
