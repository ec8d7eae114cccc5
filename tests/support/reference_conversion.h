#ifndef CONVRT_TESTS_SUPPORT_REFERENCE_CONVERSION_H_
#define CONVRT_TESTS_SUPPORT_REFERENCE_CONVERSION_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "convert/converter_state.h"

namespace convrt::testing {

/// The conversion exactly as described, written apart from the product: a plain
/// byte-at-a-time procedure with real-valued quotients, meant as an oracle for
/// the product's output. Returns the whole output (preamble included); when
/// `final_state` is given it receives the state after the run.
std::vector<uint8_t> reference_convert(std::span<const uint8_t> log,
                                       convert::ConverterState* final_state = nullptr);

/// The bytes the reference produces (preamble included) before a read fails, once the first
/// `readable` bytes of the log have been read (the read of byte index `readable` fails and ends the run;
/// what was produced up to then is returned). Reads are counted as they are made, including the
/// zero-yielding reads at and past the end of the log, so the read numbered `readable` (from 0)
/// is the one that fails; a run that ends before making it returns the full output.
std::vector<uint8_t> reference_convert_until_read_fails(std::span<const uint8_t> log, size_t readable);

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_REFERENCE_CONVERSION_H_
