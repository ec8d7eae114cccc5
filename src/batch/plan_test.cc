/*
 * Checks how a batch turns input names into output paths and when it refuses to plan. The naming
 * and extension rules are tried on bare strings, then whole plans are made from a BatchArguments,
 * whose folder, once set, replaces each input's own directory. Clashes are checked through the
 * thrown usage error, caught and returned as text.
 */
#include "batch/plan.h"

#include <gtest/gtest.h>

#include "base/error.h"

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
  // A leading dot starts a name, not an extension, so .gym has none; a.vgz/ ends in a slash, and
  // only the last extension of a.vgz.bak counts.
  for (const char* name : {"a.gy", "a.gymz", "gym", ".gym", "a.txt", "a.vgz/", "a.vgz.bak"}) {
    EXPECT_FALSE(has_log_extension(name)) << name;
  }
}

TEST(PlanJobs, OutputsBesideUnderAFolderOrNamed) {
  BatchArguments line;
  line.files = {"x/a.gym", "b.vgz", "c"};
  std::vector<Job> jobs = plan_jobs(line);
  ASSERT_EQ(jobs.size(), 3U);
  EXPECT_EQ(jobs[0].output, "x/a.bin");
  EXPECT_EQ(jobs[2].output, "c.bin");
  line.folder = "out/";
  jobs = plan_jobs(line);
  EXPECT_EQ(jobs[0].output, "out/a.bin");
  EXPECT_EQ(jobs[1].output, "out/b.bin");
}

/// The words of the usage error that planning `line` throws, or "taken".
std::string refusal(const BatchArguments& line) {
  try {
    plan_jobs(line);
    return "taken";
  } catch (const base::UsageError& error) {
    return error.what();
  }
}

TEST(PlanJobs, TwoInputsForOneOutputAreRefused) {
  // Outputs clash by the place they lead to, not by spelling: ./a.vgz and x/../a.gym both end at
  // a.bin, and a file given twice clashes with itself.
  const std::vector<std::vector<std::string>> clashes = {
      {"a.gym", "a.vgm"}, {"a.gym", "./a.vgz"}, {"x/../a.gym", "a.gymx"}, {"a.gym", "a.gym"}};
  for (const auto& files : clashes) {
    BatchArguments line;
    line.files = files;
    const std::string words = refusal(line);
    EXPECT_NE(words.find(" would both write "), std::string::npos) << files[1] << ": " << words;
  }
  BatchArguments line;
  line.files = {"one/a.gym", "two/a.gym"};
  EXPECT_EQ(plan_jobs(line).size(), 2U);
  line.folder = "out";
  EXPECT_EQ(refusal(line), "one/a.gym and two/a.gym would both write out/a.bin");
}

}  // namespace
}  // namespace convrt::batch
