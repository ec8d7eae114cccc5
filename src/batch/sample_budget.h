#ifndef CONVRT_BATCH_SAMPLE_BUDGET_H_
#define CONVRT_BATCH_SAMPLE_BUDGET_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>

#include "logs/memory_budget.h"

namespace convrt::batch {

/// The memory the sample banks of a batch's files share, whatever the
/// number of workers. A file whose banks would pass it waits until others
/// give theirs back, but the earliest file under way never waits: it may
/// pass the budget alone, so the batch always goes on.
class SampleBudget {
 public:
  /// 512 MiB: eight logs at the most one log's banks may hold.
  static constexpr uint64_t kDefaultMost = uint64_t{512} << 20;

  explicit SampleBudget(uint64_t most = kDefaultMost) : most_(most) {}

  /// What one file takes and gives back, from its start to its end.
  class Share : public logs::MemoryBudget {
   public:
    Share(SampleBudget& budget, size_t file);
    ~Share() override;
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    void take(uint64_t bytes) override;
    void give_back(uint64_t bytes) override;

   private:
    SampleBudget& budget_;
    size_t file_;
    uint64_t held_ = 0;
  };

  /// The most held at once so far, for tests.
  [[nodiscard]] uint64_t peak() const;

 private:
  uint64_t most_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<size_t> under_way_;  ///< The files with a share, by their place in the batch.
  uint64_t held_ = 0;
  uint64_t peak_ = 0;
};

}  // namespace convrt::batch

#endif  // CONVRT_BATCH_SAMPLE_BUDGET_H_
