// The hot paths alone: the frame step, incremental and from scratch, and the
// decoder over whole logs in memory.
#include <benchmark/benchmark.h>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "bench_log.h"
#include "convert/frame_converter.h"
#include "convert/log_feed.h"
#include "support/memory_bytes.h"

namespace convrt {
namespace {

class NullSink : public base::ByteSink {
 public:
  void write(const uint8_t* /*data*/, size_t size) override { benchmark::DoNotOptimize(size); }
};

void decode_log(benchmark::State& bench, bool drums) {
  const std::vector<uint8_t> log = tools::bench_log(8'000'000, drums);
  NullSink sink;
  for (auto _ : bench) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable only counts
    base::ByteWriter output(sink);
    convert::ConverterState state;
    convert::LogFeed feed(state, output);
    feed.write(log.data(), log.size());
    feed.finish();
    output.flush();
  }
  bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations() * log.size()));
}

void BM_DecodeDrums(benchmark::State& bench) { decode_log(bench, true); }
void BM_DecodePlain(benchmark::State& bench) { decode_log(bench, false); }

/// One frame with a key change and a new level on one channel, as in a tune.
template <bool kFull>
void frame_step(benchmark::State& bench) {
  NullSink sink;
  base::ByteWriter output(sink);
  convert::ConverterState state;
  convert::FrameConverter frames;
  int i = 0;
  for (auto _ : bench) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable only counts
    const int c = 1 + i % 5;
    convert::bank_of(state, c)[0x4C + format::channel_in_port(c)] = static_cast<int16_t>(i & 0x7F);
    state.key[c] = static_cast<int16_t>((i >> 3) & 1);
    if (kFull) {
      // Every value of every channel derived anew, as the step is defined.
      frames.mark_written(convert::StaleSet::all());
      frames.step(state, output);
    } else {
      convert::StaleSet written = convert::StaleSet::of(format::EventKind::kLevel, c);
      written |= convert::StaleSet::of(format::EventKind::kKey, c);
      frames.mark_written(written);
      frames.step(state, output);
    }
    ++i;
  }
  output.flush();
}

void BM_FrameStep(benchmark::State& bench) { frame_step<false>(bench); }
void BM_FullFrameStep(benchmark::State& bench) { frame_step<true>(bench); }

BENCHMARK(BM_DecodeDrums);
BENCHMARK(BM_DecodePlain);
BENCHMARK(BM_FrameStep);
BENCHMARK(BM_FullFrameStep);

}  // namespace
}  // namespace convrt

BENCHMARK_MAIN();
