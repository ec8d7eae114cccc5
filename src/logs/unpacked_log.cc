#include "logs/unpacked_log.h"

#include "logs/inflate_source.h"

namespace convrt::logs {

UnpackedLog::UnpackedLog(base::ByteSource& file) : rest_(&file), start_(read_log_start(file)) {
  while (start_.kind == format::LogKind::kGzip) {
    layers_.push_back(std::make_unique<ChainSource>(std::move(start_.head), *rest_));
    layers_.push_back(InflateSource::gzip_members(*layers_.back()));
    rest_ = layers_.back().get();
    start_ = read_log_start(*rest_);
  }
}

}  // namespace convrt::logs
