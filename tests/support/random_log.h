#ifndef CONVRT_TESTS_SUPPORT_RANDOM_LOG_H_
#define CONVRT_TESTS_SUPPORT_RANDOM_LOG_H_

#include <cstdint>
#include <vector>

namespace convrt::testing {

/// A long log of random but plausible writes, the same for the same seed:
/// every register class the conversion reads, all algorithms, key writes
/// through both ports, rates above their masks, second decays above the
/// limit, sampled-drum runs, PSG writes, stray bytes and pauses.
std::vector<uint8_t> random_log(uint32_t seed, int frames);

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_RANDOM_LOG_H_
