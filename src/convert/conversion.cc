#include "convert/conversion.h"

#include "format/event_codes.h"
#include "convert/log_decoder.h"

namespace convrt {

void Conversion::run() {
  for (int i = 0; i < kPreambleSize; ++i) {
    writer_.put(0);
  }
  LogDecoder::decode(state_, reader_, writer_);
  writer_.flush();
}

}  // namespace convrt
