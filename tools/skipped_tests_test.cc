// The list of skipped tests that `make test` prints after ctest's own lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/program_runner.h"

namespace convrt {
namespace {

// Runs the script on a hand-written ctest log in a temporary build folder and compares all it
// prints on standard output.
TEST(SkippedTests, EachSaysWhy) {
  testing::TempFolder dir;
  // mkdir makes one level at a time, so the parent has to come first.
  ASSERT_EQ(mkdir((dir / "Testing").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "Testing/Temporary").c_str(), 0755), 0);
  // Three cases: a pass, a skip whose reason takes two lines, and a skip whose reason is blank.
  // B.NeedsATool has three SKIPPED lines but must count as one test.
  const std::string log =
      "Start testing: Dec 25 20:13 UTC\n"
      "----------------------------------------------------------\n"
      "1/3 Testing: A.Passes\n"
      "1/3 Test: A.Passes\n"
      "Output:\n"
      "[ RUN      ] A.Passes\n"
      "[       OK ] A.Passes (0 ms)\n"
      "<end of output>\n"
      "2/3 Test: B.NeedsATool\n"
      "Output:\n"
      "[ RUN      ] B.NeedsATool\n"
      "/src/b_test.cc:10: Skipped\n"
      "the tool is not on the PATH:\n"
      "nothing is checked\n"
      "[  SKIPPED ] B.NeedsATool (0 ms)\n"
      "[  SKIPPED ] 1 test, listed below:\n"
      "[  SKIPPED ] B.NeedsATool\n"
      "<end of output>\n"
      "3/3 Test: C.Silent\n"
      "Output:\n"
      "[ RUN      ] C.Silent\n"
      "/src/c_test.cc:3: Skipped\n"
      "\n"
      "[  SKIPPED ] C.Silent (0 ms)\n"
      "<end of output>\n";
  testing::write_file(dir / "Testing/Temporary/LastTest.log", {log.begin(), log.end()});
  const testing::Run run = testing::run_program_at("/bin/bash", ".", "",
                                                   {CONVRT_SOURCE_DIR "/tools/skipped_tests.sh", dir.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  // The two reason lines are joined by a space, the blank reason gets a fixed text, and the
  // passing test is not listed.
  EXPECT_EQ(run.out,
            "2 tests skipped:\n"
            "  B.NeedsATool: the tool is not on the PATH: nothing is checked\n"
            "  C.Silent: no reason given\n");
  // Nothing at all when none was skipped, or when there was no run.
  testing::write_file(dir / "Testing/Temporary/LastTest.log", {'\n'});
  // The log exists here but holds just a newline.
  EXPECT_EQ(
      testing::run_program_at("/bin/bash", ".", "", {CONVRT_SOURCE_DIR "/tools/skipped_tests.sh", dir.path()})
          .out,
      "");
  // The folder named here is not created. Only standard output is compared, so neither the exit
  // status nor an error message would fail this check.
  EXPECT_EQ(testing::run_program_at("/bin/bash", ".", "",
                                    {CONVRT_SOURCE_DIR "/tools/skipped_tests.sh", dir / "none"})
                .out,
            "");
}

}  // namespace
}  // namespace convrt
