/*
 * Tests the folder functions on temporary folders, and checks the two that work on letters,
 * `parent_folder` and `absolute_name`, against `std::filesystem` over one table of names.
 * Conditions that are hard to bring about for real come from subclasses of `SystemCalls` that
 * override single calls: one refuses, another counts. `Places` is held to `place_of` as its model,
 * first for equal answers and then for the number of looks it takes.
 */
#include "files/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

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

// A name added to the table needs no expected value of its own. Only trailing slashes go when
// there are some: "/a//b///" gives "/a//b", with the inner run left as written.
TEST(Folders, TheParentOfANameIsTheStandardLibrarysParent) {
  for (const char* name : kNames) {
    EXPECT_EQ(parent_folder(name), fs::path(name).parent_path().string()) << name;
  }
}

// Both sides start from the working folder of the test process. Were that "/w/d", "x/../../y"
// would give "/w/y" and "a/../" would give "/w/d/", closing slash included.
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
    // `make_folders` reads `errno` after the -1, so this value decides the message expected below.
    errno = EACCES;
    return -1;
  }
};

TEST(Folders, WithoutAWorkingFolderANameStaysRelative) {
  RefusingCalls calls;
  EXPECT_EQ(absolute_name("a/./b/../c", calls), "a/c");
  // A name from the root does not need the working folder, so the refusal changes nothing here.
  EXPECT_EQ(absolute_name("/a/./b/../c", calls), "/a/c");
}

TEST(Folders, MissingFoldersAreMadeDownToTheLast) {
  const testing::TempFolder root;
  make_folders(root / "a/b/c");
  EXPECT_TRUE(is_folder(root / "a/b/c"));
  make_folders(root / "a/b/c");  // there already: no fault
  // The folder "d" is made although ".." leaves it again, because the system can only reach "e" by
  // way of it. The calls make "a", then "a/./d", then "a/./d/../e".
  make_folders(root / "a/./d/../e");
  EXPECT_TRUE(is_folder(root / "a/e"));
  EXPECT_TRUE(is_folder(root / "a/d"));
}

TEST(Folders, APartThatIsNoFolderOrCannotBeMadeIsTold) {
  const testing::TempFolder root;
  testing::write_file(root / "file", {1});
  // The first case fails at the opening `stat`, which finds a file. The second climbs past "y" and
  // "x", both answered with ENOTDIR, until it finds "file" and sees that it is no folder.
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
    // The refused call is the one for "new", yet the message names the folder asked for. The path
    // and the rest of the message are joined here as one string.
    EXPECT_EQ(std::string(error.what()), root / "new/deeper: Permission denied");
  }
  EXPECT_FALSE(exists(root / "new"));
}

// The list is expected in byte order, whatever the order of making. The link is told as unknown
// although it leads to a regular file, since the entry speaks for the link and not for its target.
TEST(Folders, AFolderTellsWhatEachNameIsButALink) {
  const testing::TempFolder root;
  testing::write_file(root / "file", {});
  std::filesystem::create_directory(root / "folder");
  std::filesystem::create_symlink("file", root / "link");
  ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);
  using Type = FolderEntry::Type;
  // A folder may also answer "unknown" for any name, which the walk then
  // looks up; this one's file system tells.
  EXPECT_EQ(folder_names(root.path()), (std::vector<FolderEntry>{{"file", Type::kRegular},
                                                                 {"folder", Type::kFolder},
                                                                 {"link", Type::kUnknown},
                                                                 {"pipe", Type::kOther}}));
}

// Names of one place give one text and others another, by the kept folders
// as by `place_of` itself, and a folder's names cost a look each, or none
// where the folder is not there.
TEST(Folders, PlacesKeepWhatTheyLearnOfEachFolder) {
  const testing::TempFolder root;
  fs::create_directories(root / "real/sub");
  testing::write_file(root / "real/song.bin", {1});
  fs::create_hard_link(root / "real/song.bin", root / "real/hard.bin");
  fs::create_directory_symlink("real", root / "linked");
  const std::vector<std::string> names = {root / "real/song.bin",    root / "linked/song.bin",
                                          root / "real/hard.bin",    root / "real/new.bin",
                                          root / "linked/new.bin",   root / "real/sub/../new.bin",
                                          root / "new/a.bin",        root / "new/b.bin",
                                          root / "new/deep/a.bin",   root / "new/../real/new.bin",
                                          root / "real/.",           root / "real/..",
                                          root / "linked/sub/x.bin", "relative.bin"};
  // One object serves the whole list, so later names meet folders already kept, such as "real" and
  // "new", and must still get the answer that a fresh `place_of` gives.
  Places places;
  for (const std::string& name : names) {
    EXPECT_EQ(places.of(name), place_of(name)) << name;
  }
  EXPECT_EQ(places.of(root / "linked/song.bin"), places.of(root / "real/hard.bin"));
  // The two parents are spelled differently and so are kept apart, but ".." undoes the first "new"
  // and both texts end in "/new/a.bin".
  EXPECT_EQ(places.of(root / "new/a.bin"), places.of(root / "new/../new/a.bin"));
  EXPECT_NE(places.of(root / "new/a.bin"), places.of(root / "new/b.bin"));

  struct CountingCalls : SystemCalls {
    int stat(const char* name, struct stat* info) override {
      ++looks;
      return SystemCalls::stat(name, info);
    }
    int looks = 0;
  } calls;
  // The object lives through both loops, while the count is set back between them. The second loop
  // asks about a folder not kept yet, which is why it pays one look for it.
  Places counted(calls);
  for (int i = 0; i < 100; ++i) {
    (void)counted.of(root / ("missing/folder/song-" + std::to_string(i) + ".bin"));
  }
  EXPECT_EQ(calls.looks, 3);  // the missing folder, its missing parent, then root
  calls.looks = 0;
  for (int i = 0; i < 100; ++i) {
    (void)counted.of(root / ("real/song-" + std::to_string(i) + ".bin"));
  }
  EXPECT_EQ(calls.looks, 101);  // the folder once, then each name
}

TEST(Folders, AFolderListsItsNamesSortedWithoutDots) {
  const testing::TempFolder root;
  for (const char* name : {"b", "a", "C", ".hidden"}) {
    testing::write_file(root / name, {});
  }
  std::vector<std::string> names;
  for (const FolderEntry& entry : folder_names(root.path())) {
    names.push_back(entry.name);
  }
  // Upper case comes before lower case because bytes are compared: "." is 46, "C" is 67 and "a" is
  // 97.
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "C", "a", "b"}));
  try {
    folder_names(root / "none");
    ADD_FAILURE() << "a missing folder listed";
  } catch (const FileError& error) {
    EXPECT_EQ(error.operation, FileOperation::kReadFolder);
    // `reason` leaves out the folder's name, which `what()` would put in front.
    EXPECT_EQ(error.reason, "No such file or directory");
  }
}

}  // namespace
}  // namespace convrt::files
