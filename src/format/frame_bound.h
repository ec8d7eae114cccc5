#ifndef CONVRT_FORMAT_FRAME_BOUND_H_
#define CONVRT_FORMAT_FRAME_BOUND_H_

#include <cstdint>
#include <string>

#include "base/error.h"

namespace convrt::format {

/// Thrown by a consumer of a GYM log's command bytes that bounds their frame
/// ends itself, at the first frame end past the bound: `offset` is that
/// byte's among the bytes handed to it. The reader of the log words it.
struct FrameBoundPassed : base::DataError {
  explicit FrameBoundPassed(uint64_t at)
      : base::DataError("a frame end past the bound at offset " + std::to_string(at)), offset(at) {}
  uint64_t offset;
};

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_FRAME_BOUND_H_
