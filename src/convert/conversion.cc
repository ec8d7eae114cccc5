#include "convert/conversion.h"

#include "format/event_codes.h"

namespace convrt::convert {

namespace {

void write_preamble(base::ByteWriter& writer) {
  for (int i = 0; i < format::kPreambleSize; ++i) {
    writer.put(0);
  }
}

}  // namespace

void Conversion::run() {
  write_preamble(writer_);
  LogDecoder::decode(state_, reader_, writer_);
  writer_.flush();
}

ConversionSink::ConversionSink(base::ByteSink& output, const format::ChannelChoice& channels)
    : writer_(output), feed_(state_, writer_) {
  if (!channels.in_place()) {
    moved_.emplace(feed_, channels);
  }
  write_preamble(writer_);
}

void ConversionSink::finish() {
  if (moved_) {
    moved_->finish();
  }
  feed_.finish();
  writer_.flush();
}

}  // namespace convrt::convert
