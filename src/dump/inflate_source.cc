/*
 * Inflates a zlib or gzip stream on demand and holds its output against the size announced for it.
 * Each read points zlib at the caller's buffer and refills the input block from the packed source
 * when it is used up; the z_stream in State carries the position from one read to the next. Faults
 * in the data leave as PackedDataError.
 */
#include "dump/inflate_source.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string>

namespace convrt::dump {

struct InflateSource::State {
  z_stream stream{};
  std::array<uint8_t, kBlockSize> input{};
};

InflateSource::InflateSource(ByteSource& packed, uint64_t expected_size)
    : state_(std::make_unique<State>()), packed_(packed), expected_size_(expected_size) {
  // 15 + 32: a zlib or a gzip stream, told by its first bytes.
  if (inflateInit2(&state_->stream, 15 + 32) != Z_OK) {
    throw PackedDataError("cannot start inflating the packed commands");
  }
}

InflateSource::~InflateSource() { inflateEnd(&state_->stream); }

size_t InflateSource::read(uint8_t* data, size_t capacity) {
  z_stream& z = state_->stream;
  z.next_out = data;
  z.avail_out = static_cast<uInt>(std::min<size_t>(capacity, 1U << 30));
  while (!done_ && z.avail_out == capacity) {
    if (z.avail_in == 0) {
      const size_t n = packed_.read(state_->input.data(), state_->input.size());
      if (n == 0) {
        throw PackedDataError("the packed commands end before their stream does");
      }
      z.next_in = state_->input.data();
      z.avail_in = static_cast<uInt>(n);
    }
    const int result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      // The stream may end without giving another byte; read then returns 0 if the size is right.
      done_ = true;
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      throw PackedDataError(std::string("the packed commands do not inflate: ") +
                            (z.msg != nullptr ? z.msg : "bad data"));
    }
  }
  const size_t n = capacity - z.avail_out;
  produced_ += n;
  if (produced_ > expected_size_) {
    throw PackedDataError("the packed commands inflate to more than the " + std::to_string(expected_size_) +
                          " bytes its header declares");
  }
  // A shortage shows only once the stream is done and a read yields nothing, so the caller must
  // read until 0 for this check to take place.
  if (done_ && n == 0 && produced_ != expected_size_) {
    throw PackedDataError("the packed commands inflate to " + std::to_string(produced_) +
                          " bytes, fewer than the " + std::to_string(expected_size_) +
                          " its header declares");
  }
  return n;
}

}  // namespace convrt::dump
