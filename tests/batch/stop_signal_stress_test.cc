// Stop signals at any moment of a batch leave no unfinished output behind:
// every temporary file made is removed, at -j 8 as at -j 1. Each round
// sends the signal once a number of outputs, drawn at random, are done.
// CONVRT_STRESS_ROUNDS sets the rounds for each signal and job count.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "log_writer.h"
#include "support/program_runner.h"
#include "support/random_log.h"

namespace convrt {
namespace {

namespace fs = std::filesystem;

int rounds() {
  const char* text = std::getenv("CONVRT_STRESS_ROUNDS");
  const int asked = text != nullptr ? std::atoi(text) : 0;
  return asked > 0 ? asked : 1;
}

/// The outputs done and in the making in `folder`.
struct Count {
  size_t done = 0;
  std::vector<std::string> partial;
};

Count count(const std::string& folder) {
  Count found;
  std::error_code fault;
  for (const auto& entry : fs::directory_iterator(folder, fault)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".partial-") != std::string::npos) {
      found.partial.push_back(name);
    } else if (name.ends_with(".bin")) {
      ++found.done;
    }
  }
  return found;
}

TEST(StopSignalStress, NoTemporaryFileIsLeftBehind) {
  testing::TempFolder dir;
  constexpr int kLogs = 300;
  std::vector<std::string> args = {"-j", "", "-d", "out"};
  for (int i = 0; i < kLogs; ++i) {
    const std::string name = "log" + std::to_string(i) + ".gym";
    testing::write_file(dir / name, testing::random_log(static_cast<uint32_t>(i), 50 + i % 7 * 40));
    args.push_back(name);
  }
  std::mt19937 random(20261225);
  std::uniform_int_distribution<size_t> moment(0, kLogs - 1);
  for (const char* jobs : {"8", "1"}) {
    args[1] = jobs;
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
      for (int round = 0; round < rounds(); ++round) {
        const size_t after = moment(random);
        const testing::Run run =
            testing::run_program_at(CONVRT_BATCH_BINARY, dir.path(), "", args, {}, [&](int pid) {
              ASSERT_TRUE(testing::eventually(
                  [&] { return testing::ended(pid) || count(dir / "out").done >= after; }));
              ::kill(pid, number);
            });
        const Count left = count(dir / "out");
        EXPECT_TRUE(left.partial.empty()) << "-j " << jobs << ", signal " << number << " after " << after
                                          << " outputs: " << ::testing::PrintToString(left.partial);
        EXPECT_TRUE(run.status == 128 + number || (run.status == 0 && left.done == kLogs)) << run.status;
        fs::remove_all(dir / "out");
      }
    }
  }
}

}  // namespace
}  // namespace convrt
