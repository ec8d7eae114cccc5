#include "files/folders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "files/file_error.h"
#include "support/program_runner.h"

namespace convrt::files {
namespace {

namespace fs = std::filesystem;

// The names a command line or a folder walk may give, odd ones included.
constexpr const char* kNames[] = {
    "a/b/c", "a/b/", "/c",    "c",       "a//c", "//c",       "./c",   "/",        "a/./b",
    "../x",  "a/..", "a/../", "/a/b/..", "/..",  "x/../../y", "a/b/.", "/a//b///", ".",
};

TEST(Folders, TheParentOfANameIsTheStandardLibrarysParent) {
  for (const char* name : kNames) {
    EXPECT_EQ(parent_folder(name), fs::path(name).parent_path().string()) << name;
  }
}

TEST(Folders, AnAbsoluteNameIsTheStandardLibrarysLexicallyNormalForm) {
  for (const char* name : kNames) {
    EXPECT_EQ(absolute_name(name), fs::absolute(name).lexically_normal().string()) << name;
  }
}

/// Calls whose working folder cannot be told, or whose folders cannot be made.
struct RefusingCalls : SystemCalls {
  std::string current_folder() override {
    errno = ENOENT;
    return {};
  }
  int mkdir(const char* /*name*/, mode_t /*mode*/) override {
    errno = EACCES;
    return -1;
  }
};

TEST(Folders, WithoutAWorkingFolderANameStaysRelative) {
  RefusingCalls calls;
  EXPECT_EQ(absolute_name("a/./b/../c", calls), "a/c");
  EXPECT_EQ(absolute_name("/a/./b/../c", calls), "/a/c");
}

TEST(Folders, MissingFoldersAreMadeDownToTheLast) {
  const testing::TempFolder root;
  make_folders(root / "a/b/c");
  EXPECT_TRUE(is_folder(root / "a/b/c"));
  make_folders(root / "a/b/c");  // there already: no fault
  make_folders(root / "a/./d/../e");
  EXPECT_TRUE(is_folder(root / "a/e"));
  EXPECT_TRUE(is_folder(root / "a/d"));
}

TEST(Folders, APartThatIsNoFolderOrCannotBeMadeIsTold) {
  const testing::TempFolder root;
  testing::write_file(root / "file", {1});
  const struct {
    std::string folder;
    int error;
  } cases[] = {{root / "file", ENOTDIR}, {root / "file/x/y", ENOTDIR}};
  for (const auto& test : cases) {
    try {
      make_folders(test.folder);
      ADD_FAILURE() << test.folder;
    } catch (const FileError& error) {
      EXPECT_EQ(error.operation, FileOperation::kMakeFolder);
      EXPECT_EQ(error.error_number, test.error);
      EXPECT_EQ(std::string(error.what()), test.folder + ": " + std::strerror(test.error));
    }
  }
  RefusingCalls calls;
  try {
    make_folders(root / "new/deeper", calls);
    ADD_FAILURE() << "made under a refusal";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()), root / "new/deeper: Permission denied");
  }
  EXPECT_FALSE(exists(root / "new"));
}

TEST(Folders, AFolderListsItsNamesSortedWithoutDots) {
  const testing::TempFolder root;
  for (const char* name : {"b", "a", "C", ".hidden"}) {
    testing::write_file(root / name, {});
  }
  EXPECT_EQ(folder_names(root.path()), (std::vector<std::string>{".hidden", "C", "a", "b"}));
  try {
    folder_names(root / "none");
    ADD_FAILURE() << "a missing folder listed";
  } catch (const FileError& error) {
    EXPECT_EQ(error.operation, FileOperation::kReadFolder);
    EXPECT_EQ(error.reason, "No such file or directory");
  }
}

}  // namespace
}  // namespace convrt::files
