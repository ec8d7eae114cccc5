#ifndef CONVRT_TESTS_REFERENCE_CONVERSION_H_
#define CONVRT_TESTS_REFERENCE_CONVERSION_H_

#include <cstdint>
#include <span>
#include <vector>

#include "state/converter_state.h"

namespace convrt::testing {

/// The conversion exactly as described, with no shortcut: one byte at a time,
/// registers stored as written, and every frame derived from the banks anew.
/// The program's faster paths are tested against it.
std::vector<uint8_t> reference_convert(std::span<const uint8_t> log, ConverterState* final_state = nullptr);

/// The bytes the reference produces before a read fails once the first
/// `readable` bytes of the log have been read.
std::vector<uint8_t> reference_convert_until_read_fails(std::span<const uint8_t> log, size_t readable);

/// A long log of random but plausible writes: every register class the
/// conversion reads, all algorithms, key writes through both ports, rates
/// above their masks, second decays above the limit, PSG writes, stray bytes.
std::vector<uint8_t> random_log(uint32_t seed, int frames);

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_REFERENCE_CONVERSION_H_
