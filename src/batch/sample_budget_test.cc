#include "batch/sample_budget.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "support/program_runner.h"

namespace convrt::batch {
namespace {

/// Whether thread `tid` of this process sleeps (as one waiting on a
/// condition does) or has ended.
bool asleep_or_gone(int tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) {
    return true;
  }
  const size_t state = text.rfind(')') + 2;
  return state < text.size() && text[state] == 'S';
}

TEST(SampleBudget, TheEarliestFileNeverWaitsAndTheOthersWaitForRoom) {
  SampleBudget budget(100);
  auto first = std::make_unique<SampleBudget::Share>(budget, 3);
  SampleBudget::Share second(budget, 5);
  second.take(60);
  // Past the budget, but the earliest under way: at once.
  first->take(70);
  EXPECT_EQ(budget.peak(), 130U);
  std::atomic<int> tid{0};
  std::atomic<bool> first_gone{false};
  bool waited = false;
  std::thread later([&] {
    tid = static_cast<int>(::syscall(SYS_gettid));
    second.take(30);  // 160 held: waits for the first file's end
    waited = first_gone;
  });
  ASSERT_TRUE(testing::eventually([&] { return tid != 0 && asleep_or_gone(tid); }));
  first_gone = true;
  first.reset();
  later.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(budget.peak(), 130U);
  second.give_back(90);
  // Room given back is room for others.
  SampleBudget::Share third(budget, 9);
  third.take(100);
  EXPECT_EQ(budget.peak(), 130U);
}

TEST(SampleBudget, AFileThatBecomesTheEarliestGoesOn) {
  SampleBudget budget(10);
  auto first = std::make_unique<SampleBudget::Share>(budget, 0);
  first->take(10);
  SampleBudget::Share second(budget, 1);
  std::atomic<int> tid{0};
  std::thread later([&] {
    tid = static_cast<int>(::syscall(SYS_gettid));
    second.take(50);  // more than the budget: goes on once it is the earliest
  });
  ASSERT_TRUE(testing::eventually([&] { return tid != 0 && asleep_or_gone(tid); }));
  first.reset();
  later.join();
  EXPECT_EQ(budget.peak(), 50U);
}

}  // namespace
}  // namespace convrt::batch
