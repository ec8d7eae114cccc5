#ifndef CONVRT_TOOLS_BENCH_LOG_H_
#define CONVRT_TOOLS_BENCH_LOG_H_

#include <cstdint>
#include <cstdio>
#include <vector>

namespace convrt::tools {

/// Writes a realistic log of about `size` bytes, the same for the same
/// arguments: a header, instrument set-ups on all six channels and every
/// algorithm, notes with key on and off every few frames, frequency slides,
/// PSG writes, and with `drums` sampled drums (long runs of register 0x2A
/// writes, one per sample). Written in pieces, so any size fits in memory.
void write_bench_log(std::FILE* out, uint64_t size, bool drums, uint32_t seed = 1);

/// The same log in memory, for the micro-benchmarks.
std::vector<uint8_t> bench_log(uint64_t size, bool drums, uint32_t seed = 1);

}  // namespace convrt::tools

#endif  // CONVRT_TOOLS_BENCH_LOG_H_
