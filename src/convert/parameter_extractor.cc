/*
 * Takes the low three bits of a channel's algorithm register, turns 6 into 5, then stores and
 * returns it.
 */
#include "convert/parameter_extractor.h"

#include "base/rounding.h"

namespace convrt::convert {

int16_t ParameterExtractor::read_algorithm(const RegisterBank& bank, int k, ChannelScratch& scratch) {
  scratch.algorithm = static_cast<int16_t>(bank[0xB0 + k] & 7);
  if (scratch.algorithm == 6) {
    scratch.algorithm = 5;
  }
  return scratch.algorithm;
}

}  // namespace convrt::convert
