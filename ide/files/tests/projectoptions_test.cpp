// The project options window's working list without a window: adding files and folders with
// their questions, the check states, a new project's name and the merge into the project.
#include "projectoptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <deque>
#include <filesystem>
#include <sys/stat.h>

#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

using test::TempFolder;
constexpr int kYes = 6, kNo = 7, kCancel = 2;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The callback from fn() captures this, so the object must stay in place for as long as a list may
// call it. Each question is recorded in texts, also one that gets the default Yes, so the size of
// texts is the number of questions asked.
struct Asked {
  QStringList texts;
  std::deque<int> answers;  // Yes when none is left
  AskMessage fn() {
    return [this](const QString&, const QString& text, int) {
      texts << text;
      if (answers.empty()) return kYes;
      const int a = answers.front();
      answers.pop_front();
      return a;
    };
  }
};

// Folds label, order and selection into one list, a selected row ending in " *", so that a single
// comparison checks all three.
QStringList labels(const ProjectFileList& l) {
  QStringList out;
  for (const auto& e : l.entries) out << e.label + (e.selected ? " *" : "");
  return out;
}

// Numbering from 100 gives every name three digits, f100.tw to f150.tw for 51 files, so order by
// name is also order of creation.
void makeFiles(const TempFolder& dir, int count, const std::string& sub = "") {
  if (!sub.empty()) std::filesystem::create_directories(dir / sub);
  for (int i = 0; i < count; ++i) test::writeBytes(dir / (sub + (sub.empty() ? "" : "/") + "f" + std::to_string(100 + i) + ".tw"), "");
}

// Each row: how many files in the folder, the answers, how many entries and questions result.
struct ManyCase {
  const char* name;
  int files;
  // Used up in order: the first answers the question about the folder, the second the one about
  // the number of files.
  std::deque<int> answers;
  int entries;
  int questions;  // besides the folder's own
};

class ManyFiles : public ::testing::TestWithParam<ManyCase> {};

TEST_P(ManyFiles, AsksAboveFifty) {
  const ManyCase& c = GetParam();
  TempFolder dir;
  makeFiles(dir, c.files);
  Asked asked;
  asked.answers = c.answers;
  ProjectFileList list;
  list.ask = asked.fn();
  list.baseFolder = q(dir.path()) + "/";
  // A No to the number of files still returns true, with no entries added; only a Cancel makes the
  // call return false, as CancelAddsNothingAtAll shows.
  EXPECT_TRUE(list.AddFilesToProjectList(q(dir.path())));
  EXPECT_EQ(int(list.entries.size()), c.entries);
  ASSERT_EQ(asked.texts.size(), 1 + c.questions);
  if (c.questions) EXPECT_EQ(asked.texts[1], QString("Do you really want to add %1 files to the project?").arg(c.files));
}

// The cases sit on both sides of the limit: 50 files go in without a further question, 51 ask
// once. The name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ManyFiles,
                         ::testing::Values(ManyCase{"Fifty", 50, {kYes}, 50, 0}, ManyCase{"FiftyOneYes", 51, {kYes, kYes}, 51, 1},
                                           ManyCase{"FiftyOneNo", 51, {kYes, kNo}, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WorkingList, FolderWithSubfolderAsksTwiceAndNoSkipsTheInner) {
  TempFolder dir;
  makeFiles(dir, 2);
  makeFiles(dir, 1, "inner");
  Asked asked;
  asked.answers = {kYes, kNo};
  ProjectFileList list;
  list.ask = asked.fn();
  list.baseFolder = q(dir.path()) + "/";
  EXPECT_TRUE(list.AddFilesToProjectList(q(dir.path())));
  ASSERT_EQ(asked.texts.size(), 2);
  // The question names the inner folder with a closing slash, although the outer one was passed
  // without it.
  EXPECT_TRUE(asked.texts[1].endsWith(q(dir.path()) + "/inner/"));
  EXPECT_EQ(labels(list), QStringList({"f100.tw *", "f101.tw *"}));
}

TEST(WorkingList, CancelAddsNothingAtAll) {
  TempFolder dir;
  makeFiles(dir, 2);
  makeFiles(dir, 1, "inner");
  test::writeBytes(dir / "single.tw", "");
  Asked asked;
  asked.answers = {kYes, kCancel};
  ProjectFileList list;
  list.ask = asked.fn();
  list.baseFolder = q(dir.path()) + "/";
  // The lines are taken in order, so single.tw comes before the folder whose inner question is
  // cancelled. It must not stay behind either: entries reach the list only when the whole call
  // succeeds.
  EXPECT_FALSE(list.AddFilesToProjectList(q(dir / "single.tw") + "\n" + q(dir.path())));
  EXPECT_TRUE(list.entries.empty());
}

TEST(WorkingList, LinkLoopIsWalkedOnce) {
  TempFolder dir;
  makeFiles(dir, 1, "a");
  // The link points back at its own parent, so a/loop/loop and so on never ends. With no answers
  // queued every question gets Yes, so nothing but the walk itself can stop the descent.
  std::filesystem::create_directory_symlink(dir / "a", dir / "a/loop");
  Asked asked;
  ProjectFileList list;
  list.ask = asked.fn();
  list.baseFolder = q(dir.path()) + "/";
  EXPECT_TRUE(list.AddFilesToProjectList(q(dir / "a")));
  EXPECT_EQ(asked.texts.size(), 1);
  EXPECT_EQ(labels(list), QStringList({"a/f100.tw *"}));
}

TEST(WorkingList, DuplicateOnlySelectsItsRowAlsoTheFirst) {
  ProjectFileList list;
  list.baseFolder = "/p/";
  // No ask is set, as plain file paths raise no question. The scan flag follows the file type: 1
  // for .tw, 0 for .txt.
  ASSERT_TRUE(list.AddFilesToProjectList("/p/a.tw\n/p/b.txt\n/p/c.tw"));
  EXPECT_EQ(list.entries[0].AutoScan, 1);
  EXPECT_EQ(list.entries[1].AutoScan, 0);
  // A path already listed adds no second row. The selection moves to the existing one, here index
  // 0, which must not be mistaken for "not found".
  ASSERT_TRUE(list.AddFilesToProjectList("/p/a.tw"));
  EXPECT_EQ(labels(list), QStringList({"a.tw *", "b.txt", "c.tw"}));
  // Blanks around a path are trimmed before the comparison, so c.tw is recognised as a duplicate.
  // Known and new files of one call end up selected together.
  ASSERT_TRUE(list.AddFilesToProjectList(" /p/c.tw \n/p/d.tw"));
  EXPECT_EQ(labels(list), QStringList({"a.tw", "b.txt", "c.tw *", "d.tw *"}));
}

TEST(WorkingList, NewProjectNameAndRelabelling) {
  // A name without an extension gets .twp and one with an extension keeps it. A missing slash
  // after the folder is added, an absolute name ignores the folder, and an empty name stays empty.
  EXPECT_EQ(NewProjectFileNameFor("x", "/home/u/"), "/home/u/x.twp");
  EXPECT_EQ(NewProjectFileNameFor("sub/x.proj", "/home/u"), "/home/u/sub/x.proj");
  EXPECT_EQ(NewProjectFileNameFor("/abs/y", "/home/u/"), "/abs/y.twp");
  EXPECT_EQ(NewProjectFileNameFor("", "/home/u/"), "");
  ProjectFileList list;
  list.baseFolder = "/home/u/";
  ASSERT_TRUE(list.AddFilesToProjectList("/home/u/src/a.tw\n/home/b.tw"));
  EXPECT_EQ(labels(list), QStringList({"src/a.tw *", "../b.tw *"}));
  // Labels are worked out again from the full names: seen from /home/u/src/, the file /home/b.tw
  // is two levels up instead of one.
  list.Relabel("/home/u/src/");
  EXPECT_EQ(labels(list), QStringList({"a.tw *", "../../b.tw *"}));
}

TEST(WorkingList, CheckStatesCombineAndNeverStoreMixed) {
  ProjectFileList list;
  list.baseFolder = "/p/";
  ASSERT_TRUE(list.AddFilesToProjectList("/p/a.tw\n/p/b.txt\n/p/c.tw"));
  // The three selected rows hold 1, 0 and 1, which combine to -1, the mixed state.
  EXPECT_EQ(list.Combined(&WorkingEntry::AutoScan), -1);
  EXPECT_EQ(list.Combined(&WorkingEntry::ShowPanel), 1);
  // The box was mixed; a click shows it checked and all three take 1.
  list.Store(&WorkingEntry::AutoScan, -1);
  for (const auto& e : list.entries) EXPECT_EQ(e.AutoScan, 1);
  list.Store(&WorkingEntry::AutoScan, 0);
  for (const auto& e : list.entries) EXPECT_EQ(e.AutoScan, 0);
  for (auto& e : list.entries) e.selected = false;
  // With no row selected the result is 0, not the mixed state.
  EXPECT_EQ(list.Combined(&WorkingEntry::AutoScan), 0);
  list.entries[1].selected = true;
  list.RemoveSelected();
  EXPECT_EQ(labels(list), QStringList({"a.tw", "c.tw"}));
}

struct LinkLog : ProjectLinkHost {
  QStringList log;
  void RefreshSourceTab(SourceFile&) override { log << "tab"; }
  void UpdateActiveSourceState() override {}
  void ScanFileForItems(const QString& f, ParserData&) override { log << "scan " + f; }
  void FreeParserData(ParserData&) override { log << "free"; }
};

TEST(WorkingList, MergeDropsLostEntriesKeepsOrderAndFlags) {
  ProjectState p;
  p.ProjectOpen = 1;
  p.ProjectFileName = "/p/demo.twp";
  for (const char* f : {"/p/a.tw", "/p/gone.tw", "/p/b.tw"}) {
    p.ProjectFiles.push_back(std::make_unique<ProjectFile>());
    p.ProjectFiles.back()->FileName = f;
  }
  // Taken before the merge to compare identity afterwards; it stays valid only because the merge
  // keeps the record itself and does not build a new one.
  ProjectFile* b = p.ProjectFiles[2].get();
  std::vector<WorkingEntry> list(3);
  list[0].FileName = "/p/b.tw";
  list[0].AutoLoad = 1;
  list[1].FileName = "/p/a.tw";
  list[2].FileName = "/p/new.tw";
  list[2].ShowPanel = 0;
  LinkLog host;
  // The window's list is b, a, new, but records that already exist keep the project's order, so
  // the result is a, b, new. The file gone.tw is not in the list and drops out, while new.tw goes
  // to the end.
  MergeProjectFileList(p, list, host);
  ASSERT_EQ(p.ProjectFiles.size(), 3u);
  EXPECT_EQ(p.ProjectFiles[0]->FileName, "/p/a.tw");
  EXPECT_EQ(p.ProjectFiles[1].get(), b);  // the same record, so that its link stays
  EXPECT_EQ(b->AutoLoad, 1);
  EXPECT_EQ(p.ProjectFiles[2]->FileName, "/p/new.tw");
  EXPECT_EQ(p.ProjectFiles[2]->ShowPanel, 0);
}

TEST(WorkingList, WritabilityProbeLeavesAnExistingFileAlone) {
  TempFolder dir;
  test::writeBytes(dir / "demo.twp", "old bytes");
  EXPECT_TRUE(CanWriteFileInFolder(q(dir / "demo.twp")));
  EXPECT_EQ(test::readBytes(dir / "demo.twp"), "old bytes");
  // Hidden files are listed too, so anything the probe left in the folder would show up here.
  EXPECT_EQ(QDir(q(dir.path())).entryList(QDir::Files | QDir::Hidden), QStringList({"demo.twp"}));
  EXPECT_FALSE(CanWriteFileInFolder(q(dir / "missing/demo.twp")));
  // An exclusive create never truncates a file that is there.
  EXPECT_FALSE(CreateNewFileExclusive(q(dir / "demo.twp")));
  EXPECT_EQ(test::readBytes(dir / "demo.twp"), "old bytes");
  EXPECT_TRUE(CreateNewFileExclusive(q(dir / "new.tw")));
  EXPECT_EQ(test::readBytes(dir / "new.tw"), "");
}

}  // namespace
}  // namespace tw::ide
