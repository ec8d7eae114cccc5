/*
 * Keeps the ceiling on GYM bytes and words the refusals. As the file is read, `read_so_far` raises
 * a proportional ceiling up to `most_`; `refuse` reports the ceiling in force at that moment, with
 * the offset and the loops set so far.
 */
#include "logs/output_limit.h"

#include <algorithm>
#include <cstdio>

#include "base/text_format.h"

namespace convrt::logs {

namespace {

/// How long `frames` last: in hours from an hour on.
std::string length(uint64_t frames) {
  // At 60 frames a second 216000 make an hour, so 324000 read as "1.5 hours".
  constexpr uint64_t kFramesPerHour = 60 * 60 * 60;
  if (frames < kFramesPerHour) {
    return base::duration(frames);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f hours", static_cast<double>(frames) / kFramesPerHour);
  return text;
}

}  // namespace

FrameLimitError::FrameLimitError(uint64_t most, uint64_t at)
    : base::DataError("the log lasts more than " + base::counted(most, "frame", "frames") + " (" +
                      length(most) + "), the bound, at offset " + std::to_string(at)),
      limit(most),
      offset(at) {}

OutputLimit::OutputLimit(const ReadOptions& options)
    : most_(options.max_output == 0 ? UINT64_MAX : options.max_output),
      in_proportion_(options.output_in_proportion),
      ceiling_(most_) {
  // Gives a proportional limit its starting ceiling, from the least count, before any byte is
  // read.
  read_so_far(0);
}

void OutputLimit::read_so_far(uint64_t total) {
  if (!in_proportion_) {
    return;
  }
  read_ = total;
  const uint64_t counted = std::max(total, ReadOptions::kLeastCounted);
  // Compared by division, since the product could overflow. With, say, 10 for each byte and a most
  // of 95, 9 bytes give 90 and 10 give 95.
  ceiling_ = counted > most_ / ReadOptions::kOutputPerByte ? most_ : counted * ReadOptions::kOutputPerByte;
}

void OutputLimit::refuse(uint64_t at) const {
  const std::string bytes = std::to_string(ceiling_) + " bytes of GYM commands";
  std::string what = loops_ == 0 ? "one pass through the commands makes more than " + bytes
                                 : "the commands and " +
                                       base::counted(static_cast<uint64_t>(loops_), "loop", "loops") +
                                       " of them make more than " + bytes + " in all";
  // A ceiling below `most_` was set by the proportion, so the message also says how it came about.
  what += ceiling_ < most_
              ? ", the limit after " + base::counted(read_, "byte", "bytes") + " of the log (" +
                    std::to_string(ReadOptions::kOutputPerByte) + " for each byte read, at least " +
                    std::to_string(ReadOptions::kLeastCounted * ReadOptions::kOutputPerByte) + ")"
              : ", the limit";
  what += ", at offset " + std::to_string(at);
  throw OutputLimitError(what, ceiling_, at);
}

}  // namespace convrt::logs
