#ifndef CONVRT_TESTS_SUPPORT_CONVERT_LOG_H_
#define CONVRT_TESTS_SUPPORT_CONVERT_LOG_H_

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
  convert::Conversion(source, sink).run();
  return std::move(sink.bytes);
}

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_CONVERT_LOG_H_
