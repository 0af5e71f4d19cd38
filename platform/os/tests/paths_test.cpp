/*
 * Checks the path functions on literal strings, then the few that ask the system for the current
 * folder or the running program. Two parameterized suites send table rows through one test body
 * each: the first joins a folder and a name, the second splits a path into its parts. The plain
 * tests after them cover separators, normalization and the current folder, which belongs to the
 * whole process and is therefore put back within the test.
 */
#include "os/paths.h"

#include <gtest/gtest.h>

#include "os/files.h"

namespace tw::os {
namespace {

struct Combine {
  const char* folder;
  const char* name;
  const char* expected;
};

// gtest finds this by argument-dependent lookup and prints it for a failing row, in place of the
// raw bytes of the struct.
void PrintTo(const Combine& c, std::ostream* os) { *os << c.folder << " + " << c.name; }

class CombinePathTest : public testing::TestWithParam<Combine> {};

TEST_P(CombinePathTest, Joins) {
  const Combine& c = GetParam();
  EXPECT_EQ(combinePath(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
}

// Dots are resolved against the joined path. From "/a", "../../../c" stops at the root and gives
// "/c"; a relative folder has no root to stop at, so "rel" with "../../x" keeps one ".." and gives
// "../x". A relative path that cancels out completely becomes ".", not an empty string.
INSTANTIATE_TEST_SUITE_P(Table, CombinePathTest, testing::Values(
    Combine{"/a/b", "c.txt", "/a/b/c.txt"},
    Combine{"/a/b/", "c.txt", "/a/b/c.txt"},
    // A name from a Windows file uses backslashes.
    Combine{"/a\\b", "sub\\c.txt", "/a/b/sub/c.txt"},
    // An absolute name replaces the folder.
    Combine{"/a/b", "/x/y", "/x/y"},
    Combine{"/a/b", "\\x\\y", "/x/y"},
    Combine{"/a/b", "../c", "/a/c"},
    Combine{"/a/b", "./c/./d", "/a/b/c/d"},
    Combine{"/a", "../../../c", "/c"},
    Combine{"/a//b", "c", "/a/b/c"},
    Combine{"rel", "../../x", "../x"},
    Combine{"rel", "..", "."},
    Combine{"", "x/../y", "y"},
    Combine{"/a/b", "", "/a/b"},
    Combine{"/a", "out/", "/a/out/"}));

struct Parts {
  const char* path;
  const char* file;
  const char* folder;
  const char* extension;
  const char* stem;
};

void PrintTo(const Parts& p, std::ostream* os) { *os << p.path; }

class PathPartsTest : public testing::TestWithParam<Parts> {};

TEST_P(PathPartsTest, Splits) {
  const Parts& p = GetParam();
  // In each row folder and file joined give the path again, because pathPart keeps its trailing
  // separator. The extension comes without its dot.
  EXPECT_EQ(filePart(p.path), p.file);
  EXPECT_EQ(pathPart(p.path), p.folder);
  EXPECT_EQ(extensionPart(p.path), p.extension);
  EXPECT_EQ(withoutExtension(p.path), p.stem);
}

INSTANTIATE_TEST_SUITE_P(Table, PathPartsTest, testing::Values(
    Parts{"a/b\\c.txt", "c.txt", "a/b\\", "txt", "a/b\\c"},
    Parts{"name.tw", "name.tw", "", "tw", "name"},
    Parts{"/x/y/", "", "/x/y/", "", "/x/y/"},
    // A dot in a folder name is not an extension.
    Parts{"/x.d/file", "file", "/x.d/", "", "/x.d/file"},
    Parts{"/x/a.b.c", "a.b.c", "/x/", "c", "/x/a.b"},
    Parts{"", "", "", "", ""}));

TEST(Paths, AbsoluteAndSeparators) {
  EXPECT_TRUE(isAbsolutePath("/x"));
  EXPECT_TRUE(isAbsolutePath("\\x"));
  EXPECT_FALSE(isAbsolutePath(""));
  EXPECT_FALSE(isAbsolutePath("x/y"));
  EXPECT_FALSE(isAbsolutePath("C:/x"));
  EXPECT_EQ(normalizeSeparators("a\\b/c\\"), "a/b/c/");
  EXPECT_EQ(withTrailingSeparator("/a//"), "/a/");
  EXPECT_EQ(withTrailingSeparator("/a"), "/a/");
  EXPECT_EQ(withTrailingSeparator("/"), "/");
  // An empty path stays empty: with a slash added it would name the root.
  EXPECT_EQ(withTrailingSeparator(""), "");
  EXPECT_EQ(withoutTrailingSeparator("/a/b//"), "/a/b");
  EXPECT_EQ(withoutTrailingSeparator("/"), "/");
  EXPECT_EQ(withoutTrailingSeparator("a\\"), "a");
  // The third ".." meets the root and is dropped: /a/b, /a, /, /.
  EXPECT_EQ(normalizePath("/a/./b/../../.."), "/");
  EXPECT_EQ(normalizePath("a/b/../"), "a/");
}

TEST(Paths, AbsoluteFromCurrentFolder) {
  std::string before = currentDirectory();
  ASSERT_TRUE(setCurrentDirectory("/tmp"));
  std::string tmp = currentDirectory();  // /tmp may itself be a link
  EXPECT_EQ(absolutePath("x/../y"), tmp + "/y");
  EXPECT_EQ(absolutePath("/q/./r"), "/q/r");
  ASSERT_TRUE(setCurrentDirectory(before));
  EXPECT_FALSE(setCurrentDirectory("/no/such/folder"));
}

TEST(Paths, ExecutablePathIsThisTest) {
  std::string exe = executablePath();
  EXPECT_TRUE(isAbsolutePath(exe));
  // This is the name of the test binary, so renaming the build target breaks the check.
  EXPECT_EQ(filePart(exe), "tw_os_tests");
  EXPECT_TRUE(isRegularFile(exe));
}

}  // namespace
}  // namespace tw::os
