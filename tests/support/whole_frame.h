#ifndef CONVRT_TESTS_SUPPORT_WHOLE_FRAME_H_
#define CONVRT_TESTS_SUPPORT_WHOLE_FRAME_H_

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "convert/converter_state.h"
#include "convert/log_feed.h"
#include "convert/parameter_extractor.h"
#include "convert/period_calculator.h"
#include "format/event_codes.h"
#include "format/ym2612.h"
#include "support/memory_bytes.h"

namespace convrt::testing {

/// Every value of channels 1 to 5 derived anew from the banks, as the frame
/// step is defined, by the product's per-value rules: what the product's
/// step, which derives only what was written, must agree with. The banks
/// are taken as the decoder leaves them (rate registers already masked).
inline void derive_every_value(convert::ConverterState& state) {
  for (int c = 1; c <= format::kConvertedChannels; ++c) {
    const convert::RegisterBank& bank = convert::bank_of(state, c);
    const int k = format::channel_in_port(c);
    const int algorithm = convert::ParameterExtractor::read_algorithm(bank, k, state.scratch[c]);
    for (const format::EventKind kind : format::kOperatorValues) {
      state.current[c].*convert::kValueFields[static_cast<int>(kind)] =
          convert::ParameterExtractor::extract_value(kind, bank, k, algorithm);
    }
    const int period = convert::PeriodCalculator::raw_period(bank, k, state.scratch[c]);
    state.current[c].period =
        static_cast<int16_t>(convert::PeriodCalculator::smooth(period, state.previous[c].period));
  }
}

/// Runs the product's decoder and frame step over `log` from `state`: the
/// register writes land in the banks as the decoder stores them, and every
/// frame end, the implicit last one included, runs the shipped frame step.
/// Returns the event bytes (no preamble). The log is handed over in pieces
/// of `piece` bytes, as a pipe would hand them.
inline std::vector<uint8_t> decode_into(convert::ConverterState& state, const std::vector<uint8_t>& log,
                                        size_t piece = base::kBlockSize) {
  MemorySink sink;
  base::ByteWriter output(sink);
  convert::LogFeed feed(state, output);
  for (size_t at = 0; at < log.size(); at += piece) {
    feed.write(log.data() + at, std::min(piece, log.size() - at));
  }
  feed.finish();
  output.flush();
  return std::move(sink.bytes);
}

/// A log of register writes: each {port, register, value}, then nothing, so
/// that the implicit frame end runs one frame step.
struct Write {
  int port;
  int reg;
  int value;
};
inline std::vector<uint8_t> log_of(std::initializer_list<Write> writes) {
  std::vector<uint8_t> log;
  for (const Write& w : writes) {
    log.insert(log.end(), {static_cast<uint8_t>(1 + w.port), static_cast<uint8_t>(w.reg),
                           static_cast<uint8_t>(w.value)});
  }
  return log;
}

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_WHOLE_FRAME_H_
