/*
 * Makes a file's take wait until its bytes fit the budget or no file with a lower number is under
 * way. One mutex guards the shared counts, while each share tracks its own bytes so that its end
 * returns whatever it still holds.
 */
#include "batch/sample_budget.h"

#include <algorithm>

namespace convrt::batch {

SampleBudget::Share::Share(SampleBudget& budget, size_t file) : budget_(budget), file_(file) {
  const std::lock_guard<std::mutex> hold(budget_.mutex_);
  budget_.under_way_.insert(file_);
}

SampleBudget::Share::~Share() {
  {
    const std::lock_guard<std::mutex> hold(budget_.mutex_);
    budget_.held_ -= held_;
    budget_.under_way_.erase(file_);
  }
  // The earliest file under way may be another now, and room may be free.
  budget_.changed_.notify_all();
}

void SampleBudget::Share::take(uint64_t bytes) {
  std::unique_lock<std::mutex> hold(budget_.mutex_);
  // With 60 of 100 held by file 5, file 3 still takes 70 at once, leaving 130 held.
  budget_.changed_.wait(
      hold, [&] { return budget_.held_ + bytes <= budget_.most_ || *budget_.under_way_.begin() == file_; });
  budget_.held_ += bytes;
  held_ += bytes;
  budget_.peak_ = std::max(budget_.peak_, budget_.held_);
}

void SampleBudget::Share::give_back(uint64_t bytes) {
  {
    const std::lock_guard<std::mutex> hold(budget_.mutex_);
    budget_.held_ -= bytes;
    held_ -= bytes;
  }
  budget_.changed_.notify_all();
}

uint64_t SampleBudget::peak() const {
  const std::lock_guard<std::mutex> hold(mutex_);
  return peak_;
}

}  // namespace convrt::batch
