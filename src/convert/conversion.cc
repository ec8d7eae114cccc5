#include "convert/conversion.h"

#include "convert/log_decoder.h"
#include "format/event_codes.h"

namespace convrt::convert {

void Conversion::run() {
  for (int i = 0; i < format::kPreambleSize; ++i) {
    writer_.put(0);
  }
  LogDecoder::decode(state_, reader_, writer_);
  writer_.flush();
}

}  // namespace convrt::convert
