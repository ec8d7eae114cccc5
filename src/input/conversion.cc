#include "input/conversion.h"

#include <memory>

#include "convert/event_format.h"
#include "input/log_decoder.h"
#include "input/memory_stream.h"

namespace convrt {

void write_preamble(ByteWriter& output) {
  for (int i = 0; i < kPreambleSize; ++i) {
    output.put(0);
  }
  output.flush();
}

std::vector<uint8_t> convert_log(std::span<const uint8_t> log) {
  MemorySource source(log);
  MemorySink sink;
  // The reader and writer hold a block each: too large for a small stack.
  auto input = std::make_unique<ByteReader>(source);
  auto output = std::make_unique<ByteWriter>(sink);
  ConverterState state;
  write_preamble(*output);
  LogDecoder::decode(state, *input, *output);
  output->flush();
  return std::move(sink.bytes);
}

}  // namespace convrt
