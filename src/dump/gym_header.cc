/*
 * Finds out what a log begins with and turns it into a plain stream of commands. read_log_start
 * takes up to 428 bytes from the source, and since those cannot be put back, ChainSource replays
 * them before the rest. CommandSource lays an InflateSource over that chain when a GYMX header
 * gives an unpacked size, and write_raw_log copies the result out block by block.
 */
#include "dump/gym_header.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "dump/file_source.h"

namespace convrt::dump {

namespace {

std::string text_field(const std::vector<uint8_t>& bytes, size_t offset, size_t size) {
  std::string text;
  // Stops at the first zero byte or at the field's full size, so a text that fills its field needs
  // no terminator.
  for (size_t i = offset; i < offset + size && bytes[i] != 0; ++i) {
    text += static_cast<char>(bytes[i]);
  }
  return text;
}

uint32_t little_endian(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

}  // namespace

std::unique_ptr<GymxHeader> GymxHeader::parse(const std::vector<uint8_t>& bytes) {
  // The size check covers the fixed offsets below, the last of which reads bytes 424 to 427.
  if (bytes.size() < kSize || std::memcmp(bytes.data(), "GYMX", 4) != 0) {
    return nullptr;
  }
  auto header = std::make_unique<GymxHeader>();
  header->song = text_field(bytes, 4, 32);
  header->game = text_field(bytes, 36, 32);
  header->publisher = text_field(bytes, 68, 32);
  header->emulator = text_field(bytes, 100, 32);
  header->dumper = text_field(bytes, 132, 32);
  header->comment = text_field(bytes, 164, 256);
  header->loop_frame = little_endian(bytes, 420);
  header->packed_size = little_endian(bytes, 424);
  return header;
}

LogStart read_log_start(ByteSource& source) {
  LogStart start;
  start.head.resize(GymxHeader::kSize);
  size_t filled = 0;
  // One read may return less than was asked for, so reading goes on until the head is full or the
  // source returns 0.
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
  } else if (!start.head.empty() && start.head[0] == 'G') {
    start.kind = LogStart::kPlainHeader;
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

struct InflateSource::State {
  z_stream stream{};
  std::array<uint8_t, kBlockSize> input{};
};

InflateSource::InflateSource(ByteSource& packed, uint64_t expected_size)
    : state_(std::make_unique<State>()), packed_(packed), expected_size_(expected_size) {
  // 15 + 32: a zlib or a gzip stream, told by its first bytes.
  if (inflateInit2(&state_->stream, 15 + 32) != Z_OK) {
    throw DumpError("cannot start inflating the packed commands");
  }
}

InflateSource::~InflateSource() { inflateEnd(&state_->stream); }

size_t InflateSource::read(uint8_t* data, size_t capacity) {
  z_stream& z = state_->stream;
  z.next_out = data;
  z.avail_out = static_cast<uInt>(std::min<size_t>(capacity, 1U << 30));
  // Runs until some output appears or the stream ends, so a read may return fewer bytes than the
  // capacity.
  while (!done_ && z.avail_out == capacity) {
    if (z.avail_in == 0) {
      const size_t n = packed_.read(state_->input.data(), state_->input.size());
      if (n == 0) {
        throw DumpError("the packed commands end before their stream does");
      }
      z.next_in = state_->input.data();
      z.avail_in = static_cast<uInt>(n);
    }
    const int result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      done_ = true;
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      throw DumpError(std::string("the packed commands do not inflate: ") +
                      (z.msg != nullptr ? z.msg : "bad data"));
    }
  }
  const size_t n = capacity - z.avail_out;
  produced_ += n;
  // Too many bytes are noticed at once, too few only by the read that finds nothing left. With 100
  // expected and 90 present, the 90 are delivered before the next read throws.
  if (produced_ > expected_size_ || (done_ && n == 0 && produced_ != expected_size_)) {
    throw DumpError("the packed commands inflate to " + std::to_string(produced_) +
                    " bytes, not the header's " + std::to_string(expected_size_));
  }
  return n;
}

CommandSource::CommandSource(LogStart& start, ByteSource& log, size_t skip)
    : rest_(std::move(start.head), log, skip) {
  if (start.kind == LogStart::kGymx && start.gymx->packed_size != 0) {
    // The inflater keeps a reference to this object's own rest_, so the object has to stay where
    // it was built.
    inflated_ = std::make_unique<InflateSource>(rest_, start.gymx->packed_size);
  }
}

void write_raw_log(ByteSource& log, ByteSink& out) {
  LogStart start = read_log_start(log);
  CommandSource commands(start, log, start.kind == LogStart::kGymx ? GymxHeader::kSize : 0);
  std::array<uint8_t, kBlockSize> block{};
  for (;;) {
    const size_t n = commands.read(block.data(), block.size());
    // Reading on until 0 is also what brings about the inflater's check for too few bytes.
    if (n == 0) {
      break;
    }
    out.write(block.data(), n);
  }
}

}  // namespace convrt::dump
