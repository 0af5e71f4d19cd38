// The recent files and projects lists and their menu texts.
#include "recentfiles.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tw::ide {
namespace {

// The main menu as the list sees it: how many items it made, and what was done to it.
struct FakeMenu : RecentMenu {
  int files = 0, projects = 0;
  int rebuilds = 0;
  QStringList texts;  // "item text" of every replaced text
  int MadeItems(bool p) override { return p ? projects : files; }
  void SetItemText(int item, const QString& text) override { texts << QString::number(item) + " " + text; }
  void RebuildMainMenu() override { ++rebuilds; }
};

struct Lists : testing::Test {
  QStringList files, projects;
  int historySize = 10;
  RecentFiles recent{files, projects, historySize};
  FakeMenu menu;
  QStringList& kind(int base) { return base ? projects : files; }
  void fill(int base, int count) {
    for (int k = 1; k <= count; ++k) kind(base) << QString("/f%1.tw").arg(k);
  }
  // Entry `index` holds `path`, the ones before it other files.
  void put(int index, const QString& path) {
    QStringList& list = kind(index > 100 ? 100 : 0);
    list.clear();
    for (int k = index > 100 ? 101 : 1; k < index; ++k) list << QString("/other%1.tw").arg(k);
    if (!path.isEmpty()) list << path;
  }
};

TEST_F(Lists, AlreadyFirstChangesNothing) {
  for (int base : {0, 100}) {
    fill(base, 3);
    menu.files = menu.projects = 3;
    recent.AddRecentFile("/f1.tw", base == 100, menu);
    EXPECT_EQ(kind(base), QStringList({"/f1.tw", "/f2.tw", "/f3.tw"}));
  }
  EXPECT_EQ(menu.rebuilds, 0);
  EXPECT_TRUE(menu.texts.isEmpty());
}

// The third moves to the top; the list keeps its length; the other kind is untouched.
TEST_F(Lists, ThirdMovesToTheTopInEitherKind) {
  for (int base : {0, 100}) {
    SCOPED_TRACE(base);
    files.clear();
    projects.clear();
    fill(base, 4);
    const int other = 100 - base;
    kind(other) = {"/other.tw"};
    recent.AddRecentFile("/f3.tw", base == 100, menu);
    EXPECT_EQ(kind(base), QStringList({"/f3.tw", "/f1.tw", "/f2.tw", "/f4.tw"}));
    EXPECT_EQ(kind(other), QStringList({"/other.tw"}));
  }
}

// With ten of ten, an eleventh drops the oldest, and a full menu only gets new texts.
TEST_F(Lists, EleventhDropsTheOldestAndRenamesTheFullMenu) {
  fill(100, 10);
  menu.projects = 10;
  recent.AddRecentFile("/new.twp", true, menu);
  QStringList expected = {"/new.twp"};
  for (int k = 1; k <= 9; ++k) expected << QString("/f%1.tw").arg(k);
  EXPECT_EQ(projects, expected);
  EXPECT_EQ(menu.rebuilds, 0);
  ASSERT_EQ(menu.texts.size(), 10);
  EXPECT_EQ(menu.texts[0], "264  1)  new.twp");
  EXPECT_EQ(menu.texts[9], "273 10)  f9.tw");
}

// A list that grows, or a menu made with another count, is rebuilt.
TEST_F(Lists, AGrowingListRebuildsTheMenu) {
  fill(0, 2);
  menu.files = 2;
  recent.AddRecentFile("/x.tw", false, menu);
  EXPECT_EQ(menu.rebuilds, 1);
  EXPECT_TRUE(menu.texts.isEmpty());
  files.clear();
  fill(0, 10);
  menu.files = 9;
  recent.AddRecentFile("/y.tw", false, menu);
  EXPECT_EQ(menu.rebuilds, 2);
}

// Paths compare as the files' same-path rule does: another letter case is another file.
TEST_F(Lists, AnotherLetterCaseIsAnotherEntry) {
  fill(0, 2);
  recent.AddRecentFile("/F2.tw", false, menu);
  EXPECT_EQ(files, QStringList({"/F2.tw", "/f1.tw", "/f2.tw"}));
  recent.AddRecentFile("/f1.tw", false, menu);
  EXPECT_EQ(files, QStringList({"/f1.tw", "/F2.tw", "/f2.tw"}));
}

TEST_F(Lists, MenuTextPadsToTheDigitsOfTheHistorySize) {
  const struct {
    int size;
    int index;
    QString path, text;
  } cases[] = {
      {10, 3, "/a/b.tw", " 3)  /a/b.tw"}, {5, 3, "/a/b.tw", "3)  /a/b.tw"},   {100, 3, "/a/b.tw", "  3)  /a/b.tw"},
      {10, 10, "/a/b.tw", "10)  /a/b.tw"}, {10, 1, "/a&b.tw", " 1)  /a&b.tw"}, {10, 103, "/p/q.twp", " 3)  q.twp"},
      {100, 200, "/p/q.twp", "100)  q.twp"}, {10, 4, "", ""},
  };
  for (const auto& c : cases) {
    historySize = c.size;
    put(c.index, c.path);
    EXPECT_EQ(recent.RecentFilesMenuText(c.index), c.text) << c.size << " " << c.index;
  }
  // A project that names itself shows the name.
  historySize = 10;
  put(101, "/p/q.twp");
  recent.projectName = [](const QString& file) { return file == "/p/q.twp" ? QString("Quill") : QString(); };
  EXPECT_EQ(recent.RecentFilesMenuText(101), " 1)  q.twp  (Quill)");
}

// A menu item shows "&" as the menu writes it: doubled.
TEST_F(Lists, AmpersandIsDoubledForTheMenu) {
  fill(0, 9);
  menu.files = 10;
  recent.AddRecentFile("/a&b.tw", false, menu);
  ASSERT_FALSE(menu.texts.isEmpty());
  EXPECT_EQ(menu.texts[0], "164  1)  /a&&b.tw");
}

}  // namespace
}  // namespace tw::ide
