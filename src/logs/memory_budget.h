#ifndef CONVRT_LOGS_MEMORY_BUDGET_H_
#define CONVRT_LOGS_MEMORY_BUDGET_H_

#include <cstdint>

namespace convrt::logs {

/// Memory that the logs read at once share: a reader takes what it is about
/// to hold and gives it back when it lets go. Taking may wait until others
/// give theirs back.
class MemoryBudget {
 public:
  virtual ~MemoryBudget() = default;
  virtual void take(uint64_t bytes) = 0;
  virtual void give_back(uint64_t bytes) = 0;
};

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_MEMORY_BUDGET_H_
