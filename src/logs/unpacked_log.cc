#include "logs/unpacked_log.h"

#include <array>

#include "logs/inflate_source.h"

namespace convrt::logs {

UnpackedLog::UnpackedLog(base::ByteSource& file) : rest_(&file), start_(read_log_start(file)) {
  while (start_.kind == format::LogKind::kGzip) {
    if (inflates_.size() == kMostLayers) {
      throw PackedDataError("the gzip data hold more than " + std::to_string(kMostLayers) +
                            " gzip layers, one inside the other");
    }
    heads_.push_back(std::make_unique<ChainSource>(std::move(start_.head), *rest_));
    inflates_.push_back(InflateSource::gzip_members(*heads_.back()));
    rest_ = inflates_.back().get();
    start_ = read_log_start(*rest_);
  }
}

UnpackedLog::~UnpackedLog() = default;

void UnpackedLog::check_to_end(uint64_t most) {
  // From the innermost layer out: bytes after an inner layer's last member
  // are not read by the layer inside, but its outer trailers still count.
  std::array<uint8_t, base::kBlockSize> block{};
  uint64_t read = 0;
  for (auto layer = inflates_.rbegin(); layer != inflates_.rend(); ++layer) {
    for (;;) {
      if (most != 0 && read >= most) {
        return;
      }
      const size_t n = (*layer)->read(block.data(), block.size());
      if (n == 0) {
        break;
      }
      read += n;
    }
  }
}

}  // namespace convrt::logs
