/*
 * Runs a log through the optional channel filter into the decoding, whose events collect in the
 * writer behind the preamble's zeros until a flush.
 */
#include "convert/conversion.h"

#include <memory>

#include "format/event_codes.h"

namespace convrt::convert {

ConversionSink::ConversionSink(base::ByteSink& output, const format::ChannelChoice& channels)
    : writer_(output), feed_(state_, writer_) {
  if (!channels.in_place()) {
    moved_.emplace(feed_, feed_commands_, channels);
  }
  for (int i = 0; i < format::kPreambleSize; ++i) {
    writer_.put(0);
  }
}

void ConversionSink::finish() {
  // The filter passes its commands to the decoding, so it must end first, before the log's
  // implicit frame end is decoded.
  if (moved_) {
    moved_->finish();
  }
  feed_.finish();
  writer_.flush();
}

void ConversionSink::convert_all(base::ByteSource& input) {
  const std::unique_ptr<uint8_t[]> block = std::make_unique<uint8_t[]>(base::kBlockSize);
  for (;;) {
    writer_.flush();
    const size_t n = input.read(block.get(), base::kBlockSize);
    if (n == 0) {
      break;
    }
    write(block.get(), n);
  }
  finish();
}

}  // namespace convrt::convert
