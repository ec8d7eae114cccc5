#include "batch/plan.h"

#include <gtest/gtest.h>

namespace convrt::batch {
namespace {

TEST(OutputName, TheLastExtensionBecomesBin) {
  const struct {
    const char* name;
    const char* output;
  } cases[] = {
      {"song.vgz", "song.bin"},   {"song.tar.vgz", "song.tar.bin"},
      {"song", "song.bin"},       {"logs.d/song", "logs.d/song.bin"},
      {".hidden", ".hidden.bin"}, {"a/.hidden.gym", "a/.hidden.bin"},
      {"song.bin", "song.bin"},   {"song.", "song.bin"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(output_name(c.name), c.output) << c.name;
  }
}

TEST(HasLogExtension, TheFourExtensionsInAnyCase) {
  for (const char* name : {"a.gym", "a.GYM", "a.GymX", "a.vgm", "x.y.VGZ"}) {
    EXPECT_TRUE(has_log_extension(name)) << name;
  }
  for (const char* name : {"a.gy", "a.gymz", "gym", ".gym", "a.txt", "a.vgz/", "a.vgz.bak"}) {
    EXPECT_FALSE(has_log_extension(name)) << name;
  }
}

TEST(PlanJobs, OutputsBesideUnderAFolderOrNamed) {
  BatchArguments line;
  line.files = {"x/a.gym", "b.vgz", "c"};
  std::string error;
  auto jobs = plan_jobs(line, error);
  ASSERT_TRUE(jobs) << error;
  ASSERT_EQ(jobs->size(), 3U);
  EXPECT_EQ((*jobs)[0].output, "x/a.bin");
  EXPECT_EQ((*jobs)[2].output, "c.bin");
  line.folder = "out/";
  jobs = plan_jobs(line, error);
  ASSERT_TRUE(jobs) << error;
  EXPECT_EQ((*jobs)[0].output, "out/a.bin");
  EXPECT_EQ((*jobs)[1].output, "out/b.bin");
}

TEST(PlanJobs, TwoInputsForOneOutputAreRefused) {
  const std::vector<std::vector<std::string>> clashes = {
      {"a.gym", "a.vgm"}, {"a.gym", "./a.vgz"}, {"x/../a.gym", "a.gymx"}, {"a.gym", "a.gym"}};
  for (const auto& files : clashes) {
    BatchArguments line;
    line.files = files;
    std::string error;
    EXPECT_FALSE(plan_jobs(line, error)) << files[1];
    EXPECT_NE(error.find(" would both write "), std::string::npos) << error;
  }
  BatchArguments line;
  line.files = {"one/a.gym", "two/a.gym"};
  std::string error;
  EXPECT_TRUE(plan_jobs(line, error));
  line.folder = "out";
  EXPECT_FALSE(plan_jobs(line, error));
  EXPECT_EQ(error, "one/a.gym and two/a.gym would both write out/a.bin");
}

}  // namespace
}  // namespace convrt::batch
