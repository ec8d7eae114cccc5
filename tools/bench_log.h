#ifndef CONVRT_TOOLS_BENCH_LOG_H_
#define CONVRT_TOOLS_BENCH_LOG_H_

#include <cstdint>
#include <cstdio>
#include <vector>

namespace convrt::tools {

/// The kinds of generated log. `kPlain` and `kDrums` are the extremes: notes
/// on six channels with key on and off every few frames and frequency slides,
/// with `kDrums` also long runs of sample writes (register 0x2A) in a third
/// of the frames. `kMusic` has the proportions of real game music: see
/// `bench_log.cc` and the README.
enum class BenchKind : uint8_t { kPlain, kDrums, kMusic };

/// Writes a log of about `size` bytes, the same for the same arguments: a
/// header, instrument set-ups on all six channels and every algorithm, then
/// frames of `kind`. Written in pieces, so any size fits in memory.
void write_bench_log(std::FILE* out, uint64_t size, BenchKind kind, uint32_t seed = 1);

/// The same log in memory, for the micro-benchmarks and tests.
std::vector<uint8_t> bench_log(uint64_t size, BenchKind kind, uint32_t seed = 1);
/// A `kDrums` or `kPlain` log.
inline std::vector<uint8_t> bench_log(uint64_t size, bool drums, uint32_t seed = 1) {
  return bench_log(size, drums ? BenchKind::kDrums : BenchKind::kPlain, seed);
}

}  // namespace convrt::tools

#endif  // CONVRT_TOOLS_BENCH_LOG_H_
