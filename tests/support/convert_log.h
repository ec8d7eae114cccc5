#ifndef CONVRT_TESTS_SUPPORT_CONVERT_LOG_H_
#define CONVRT_TESTS_SUPPORT_CONVERT_LOG_H_

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "convert/conversion.h"
#include "support/memory_bytes.h"

namespace convrt::testing {

/// The product's whole conversion of `log`, in memory: the preamble and the
/// event stream. `chunk` bounds each read, as a pipe would.
inline std::vector<uint8_t> convert_log(std::span<const uint8_t> log, size_t chunk = base::kBlockSize) {
  MemorySource source(log, chunk);
  MemorySink sink;
  convert::ConversionSink(sink).convert_all(source);
  return std::move(sink.bytes);
}

/// The push form's conversion of `log`, handed over in pieces whose sizes
/// cycle through `pieces` (the last may be shorter), of the `channels` chosen.
inline std::vector<uint8_t> convert_log_pushed(std::span<const uint8_t> log, std::vector<size_t> pieces,
                                               const format::ChannelChoice& channels = {}) {
  MemorySink sink;
  convert::ConversionSink conversion(sink, channels);
  for (size_t at = 0, i = 0; at < log.size(); at += pieces[i], i = (i + 1) % pieces.size()) {
    conversion.write(log.data() + at, std::min(pieces[i], log.size() - at));
  }
  conversion.finish();
  return std::move(sink.bytes);
}

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_CONVERT_LOG_H_
