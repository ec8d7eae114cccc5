#include "logs/output_limit.h"

namespace convrt::logs {

void OutputLimit::refuse(uint64_t at) const { throw OutputLimitError(most_, at); }

}  // namespace convrt::logs
