/*
 * Puts the preamble's zeros in the writer before any command can add events after them.
 */
#include "convert/command_conversion.h"

#include "format/event_codes.h"

namespace convrt::convert {

CommandConversion::CommandConversion(base::ByteSink& output) : writer_(output), feed_(state_, writer_) {
  for (int i = 0; i < format::kPreambleSize; ++i) {
    writer_.put(0);
  }
}

}  // namespace convrt::convert
