// The inspector meets malformed files by design: any bytes, read as a stream
// (every view, and the picture) and as a log (headers, packed commands),
// give a listing or a clear error, never a fault.
#include <cstdint>
#include <sstream>

#include "dump/file_source.h"
#include "dump/log_listing.h"
#include "dump/log_start.h"
#include "dump/stream_listing.h"
#include "dump/stream_picture.h"
#include "support/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  for (const auto view : {convrt::dump::StreamView::kListing, convrt::dump::StreamView::kSummary}) {
    convrt::MemorySource source(bytes, 1 + size % 5);
    std::ostringstream out;
    convrt::dump::read_stream(source, out, view);
  }
  {
    convrt::MemorySource source(bytes, 1 + size % 7);
    std::ostringstream svg;
    convrt::dump::draw_stream(source, svg);
  }
  // A log, and the same bytes behind a header announcing packed commands.
  std::vector<uint8_t> packed(428, 0);
  packed[0] = 'G';
  packed[1] = 'Y';
  packed[2] = 'M';
  packed[3] = 'X';
  packed[424] = static_cast<uint8_t>(size);
  packed[425] = 1;
  packed.insert(packed.end(), bytes.begin(), bytes.end());
  for (const std::span<const uint8_t> log : {bytes, std::span<const uint8_t>(packed)}) {
    try {
      convrt::MemorySource source(log);
      std::ostringstream out;
      convrt::dump::list_log(source, out);
    } catch (const convrt::dump::DumpError&) {
    }
    try {
      convrt::MemorySource source(log);
      convrt::MemorySink sink;
      convrt::dump::write_raw_log(source, sink);
    } catch (const convrt::dump::DumpError&) {
    }
  }
  return 0;
}
