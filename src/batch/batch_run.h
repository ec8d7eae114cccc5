#ifndef CONVRT_BATCH_BATCH_RUN_H_
#define CONVRT_BATCH_BATCH_RUN_H_

#include <cstddef>
#include <cstdio>
#include <vector>

#include "batch/convert_file.h"
#include "batch/plan.h"

namespace convrt::batch {

struct Totals {
  size_t converted = 0;
  size_t passed_over = 0;
  size_t failed = 0;
};

/// Converts the jobs on up to `workers` threads, each file once. Each file's
/// messages go to `messages` together, in the order of the jobs; with a
/// terminal's descriptor in `progress_fd` (-1 for none), a progress line
/// shows there once the work has taken half a second.
Totals run_batch(const std::vector<Job>& jobs, const Settings& settings, int workers, std::FILE* messages,
                 int progress_fd);

}  // namespace convrt::batch

#endif  // CONVRT_BATCH_BATCH_RUN_H_
