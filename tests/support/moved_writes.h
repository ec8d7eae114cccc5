#ifndef CONVRT_TESTS_SUPPORT_MOVED_WRITES_H_
#define CONVRT_TESTS_SUPPORT_MOVED_WRITES_H_

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace convrt::testing {

/// The log with its writes moved for a choice of channels, worked out apart
/// from the product: `list[i]` is the log's channel (1 to 6) that fills
/// stream channel i + 1. Converting the result gives the stream of that
/// choice.
std::vector<uint8_t> moved_writes(std::span<const uint8_t> log, const std::array<int, 5>& list);

/// Every order of `channels` (five of them), in lexicographic order.
std::vector<std::array<int, 5>> every_order(std::array<int, 5> channels);

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_MOVED_WRITES_H_
