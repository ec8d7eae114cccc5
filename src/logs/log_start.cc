#include "logs/log_start.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/byte_writer.h"
#include "logs/vgm/vgm_reader.h"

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
  start.head.resize(filled);
  const auto begins = [&](const char* mark, size_t size) {
    return filled >= size && std::memcmp(start.head.data(), mark, size) == 0;
  };
  start.gymx = GymxHeader::parse(start.head);
  if (start.gymx) {
    start.kind = LogStart::kGymx;
  } else if (begins("\x1F\x8B", 2)) {
    start.kind = LogStart::kGzip;
  } else if (begins("Vgm ", 4)) {
    start.kind = LogStart::kVgm;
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

GymCommandBytes::GymCommandBytes(LogStart& start, base::ByteSource& log, size_t skip)
    : rest_(std::move(start.head), log, skip) {
  if (start.kind == LogStart::kGymx && start.gymx->packed_size != 0) {
    inflated_ = std::make_unique<InflateSource>(rest_, start.gymx->packed_size);
  }
}

UnpackedLog::UnpackedLog(base::ByteSource& file) : rest_(&file), start_(read_log_start(file)) {
  while (start_.kind == LogStart::kGzip) {
    layers_.push_back(std::make_unique<ChainSource>(std::move(start_.head), *rest_));
    layers_.push_back(InflateSource::gzip_members(*layers_.back()));
    rest_ = layers_.back().get();
    start_ = read_log_start(*rest_);
  }
}

namespace {

/// GYM commands straight into a sink.
class GymWriter : public vgm::GymCommandSink {
 public:
  explicit GymWriter(base::ByteSink& sink) : writer_(sink) {}
  void command(uint64_t /*offset*/, const uint8_t* bytes, size_t size, int /*stream*/) override {
    uint8_t* at = writer_.claim(size);
    std::copy_n(bytes, size, at);
    writer_.commit(at + size);
  }
  void flush() { writer_.flush(); }

 private:
  base::ByteWriter writer_;
};

}  // namespace

std::vector<std::string> write_raw_log(base::ByteSource& log, base::ByteSink& out,
                                       const ReadOptions& options) {
  UnpackedLog unpacked(log);
  LogStart& start = unpacked.start();
  if (start.kind == LogStart::kVgm) {
    vgm::VgmReader reader(start, unpacked.rest(), options);
    GymWriter writer(out);
    std::vector<std::string> warnings = reader.convert(writer);
    writer.flush();
    return warnings;
  }
  GymCommandBytes commands(start, unpacked.rest(), start.kind == LogStart::kGymx ? GymxHeader::kSize : 0);
  std::array<uint8_t, base::kBlockSize> block{};
  for (;;) {
    const size_t n = commands.read(block.data(), block.size());
    if (n == 0) {
      break;
    }
    out.write(block.data(), n);
  }
  return {};
}

}  // namespace convrt::logs
