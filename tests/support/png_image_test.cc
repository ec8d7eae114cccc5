/*
 * Checks that find_program takes the first executable regular file in PATH order, and that its
 * answer for the renderer agrees with the shell's. ScopedPath swaps the PATH of the whole process
 * for one case at a time, so no other thread may use the environment meanwhile. The second test
 * needs the suite's own PATH, and so relies on each ScopedPath having put it back.
 */
#include "support/png_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/program_runner.h"

namespace convrt::testing {
namespace {

/// PATH as a test sets it, and as it was again after.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& path) {
    const char* const old = std::getenv("PATH");
    if (old != nullptr) {
      // Copied before setenv runs, which may invalidate the pointer from getenv.
      old_ = old;
    }
    setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() {
    if (old_) {
      setenv("PATH", old_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(FindProgram, TheFirstExecutableFileOnThePath) {
  TempFolder dir;
  for (const char* folder : {"a", "b", "c", "d"}) {
    ASSERT_EQ(mkdir((dir / folder).c_str(), 0755), 0);
  }
  write_file(dir / "a/tool", {'#', '!'});               // not executable
  ASSERT_EQ(mkdir((dir / "b/tool").c_str(), 0755), 0);  // a folder
  write_file(dir / "c/tool", {'#', '!'});
  chmod((dir / "c/tool").c_str(), 0755);
  write_file(dir / "d/tool", {'#', '!'});
  chmod((dir / "d/tool").c_str(), 0755);
  struct Case {
    std::string path;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {dir / "a:" + dir / "b:" + dir / "c:" + dir / "d", dir / "c/tool"},
      {dir / "d:" + dir / "c", dir / "d/tool"},
      {dir / "a:" + dir / "b", std::nullopt},
      {dir / "missing::" + dir / "d", dir / "d/tool"},  // an empty entry is the current folder
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // Lives for one round of the loop, so the old PATH is back before the next case.
    const ScopedPath path(c.path);
    EXPECT_EQ(find_program("tool"), c.found) << c.path;
  }
}

TEST(FindProgram, TheRendererIsFoundWhereTheShellFindsIt) {
  // The shell's own answer, for the PATH the suite runs with.
  const testing::Run shell = run_program_at("/bin/sh", ".", "", {"-c", "command -v rsvg-convert || true"});
  // The `|| true` keeps the status 0 when the renderer is missing, so another status means the
  // shell itself failed.
  ASSERT_EQ(shell.status, 0);
  const std::string found = shell.out.empty() ? "" : shell.out.substr(0, shell.out.find('\n'));
  EXPECT_EQ(find_program("rsvg-convert").value_or(""), found);
  EXPECT_EQ(have_rsvg_convert(), !found.empty());
}

}  // namespace
}  // namespace convrt::testing
