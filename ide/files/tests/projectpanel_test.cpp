// The project panel's tree, the project popup's enable table and the information page's
// text, rows and layout, without a window.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include "numbers.h"
#include "projectinfo.h"
#include "projecttree.h"

namespace tw::ide {
namespace {

// A project at /p/demo.twp with the given files (absolute, or relative to /p/).
struct Fixture {
  // Set up by hand and passed to each call as an argument, so these tests never touch the
  // program's own open project.
  ProjectState project;
  explicit Fixture(std::initializer_list<const char*> files) {
    project.ProjectOpen = 1;
    project.ProjectFileName = "/p/demo.twp";
    for (const char* f : files) add(f);
  }
  // A relative name goes under /p/, so "c.tw" becomes "/p/c.tw", while "/lib/x.twi" stays as it is
  // and lies outside the project. Only names ending in ".tw" get AutoScan, which is why a .twi
  // file shows image 73 in the dumps and a .tw file 74.
  ProjectFile* add(const QString& name, int showPanel = 1, const QString& state = {}) {
    auto f = std::make_unique<ProjectFile>();
    f->FileName = name.startsWith('/') ? name : "/p/" + name;
    f->ShowPanel = showPanel;
    f->AutoScan = f->FileName.endsWith(".tw") ? 1 : 0;
    f->PanelState = state;
    project.ProjectFiles.push_back(std::move(f));
    // The vector holds unique_ptrs, so the returned pointer stays good while more files are added:
    // growth moves the owners, not the objects. It ends when remove() drops that entry.
    return project.ProjectFiles.back().get();
  }
  // Matches the last part of the path, case included, and drops each entry that fits: "x.twi"
  // removes "/lib/x.twi". A tree built before this still shows the file until its next refresh.
  void remove(const QString& name) {
    auto& v = project.ProjectFiles;
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& f) { return f->FileName.endsWith("/" + name); }), v.end());
  }
  // Gives the first entry with that last path part, or null. The callers use the result unchecked,
  // so they must name a file that the fixture really holds.
  ProjectFile* file(const QString& name) {
    for (auto& f : project.ProjectFiles)
      if (f->FileName.endsWith("/" + name)) return f.get();
    return nullptr;
  }
};

// The screen's copy, changed only through the view calls: it must end equal to the model.
struct MirrorView : ProjectTreeView {
  // Filled by nothing but InsertItem, RemoveItem and ClearItems, so a call with a wrong position,
  // or a missing call, leaves this list different from the tree's items.
  QStringList lines;
  // Level and text alone, so "1 src" for a folder under the root. Both sides of each comparison
  // are made by this function, which keeps their format the same.
  static QString line(const ProjectTreeItem& i) { return QString::number(i.level) + " " + i.text; }
  void InsertItem(int position, const ProjectTreeItem& item) override { lines.insert(position, line(item)); }
  void RemoveItem(int position) override { lines.removeAt(position); }
  // Image and expansion changes are dropped here, because the lines hold neither. The mirror
  // proves order, level and text; images and the open state are checked through Dump().
  void SetItemImage(int, int) override {}
  void SetItemExpanded(int, bool) override {}
  void ClearItems() override { lines.clear(); }
};

QStringList mirrorOf(const ProjectTree& tree) {
  QStringList out;
  for (const auto& i : tree.items()) out << MirrorView::line(i);
  return out;
}

// EXPECT_TRUE does not stop the function, so a file that fails to open is reported by name, an
// empty text is returned and the caller's comparison fails as well.
QString readGolden(const QString& name) {
  QFile f(QStringLiteral(TW_PANEL_GOLDEN_DIR "/") + name);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return QString::fromUtf8(f.readAll());
}

TEST(ProjectTree, ExampleProjectDumpsAsTheGolden) {
  Fixture fx{"src/a.tw", "src/ui/b.tw", "c.tw", "/lib/x.twi"};
  MirrorView view;
  ProjectTree tree(&view);
  tree.RefreshProjectPanel(fx.project);
  // join() puts line ends only between the lines, so one more is added for the line end that
  // closes the golden file.
  EXPECT_EQ(tree.Dump().join('\n') + '\n', readGolden("example.tree"));
  EXPECT_EQ(view.lines, mirrorOf(tree));
  // A second refresh with nothing changed changes nothing.
  const QStringList before = tree.Dump();
  tree.RefreshProjectPanel(fx.project);
  EXPECT_EQ(tree.Dump(), before);
}

// Each case: files added, then a change and a refresh; the dump after it.
struct TreeCase {
  // Also becomes the last part of the test's name through the lambda at the end of the table, so
  // it must be unique and hold only letters and digits.
  const char* name;
  // Does its own refreshes, as many as the case needs. The test body adds none, so a case that
  // leaves out its last refresh would be compared in its earlier state.
  std::function<void(Fixture&, ProjectTree&)> change;
  // One string for each item: two spaces of indent for each level, the quoted text, the kind, the
  // image number, and for a root or folder "+" when open or "-" when closed.
  QStringList dump;
};

class TreeTable : public ::testing::TestWithParam<TreeCase> {};

// The view is attached before the case runs, so the mirror has to follow the changes of all its
// refreshes, not just a single fill of an empty tree.
TEST_P(TreeTable, RefreshGivesTheDump) {
  Fixture fx{};
  MirrorView view;
  ProjectTree tree(&view);
  GetParam().change(fx, tree);
  EXPECT_EQ(tree.Dump(), GetParam().dump);
  EXPECT_EQ(view.lines, mirrorOf(tree));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeTable,
    ::testing::Values(
        // Names that differ in case are two files, in case-folded order, ties by bytes.
        TreeCase{"CaseTwins",
                 [](Fixture& fx, ProjectTree& t) {
                   // "a.tw" and "A.tw" fold to the same text, so the bytes decide and "A" (65)
                   // comes before "a" (97). Plain byte order would instead give A, B, a.
                   fx.add("a.tw");
                   fx.add("A.tw");
                   fx.add("B.tw");
                   t.RefreshProjectPanel(fx.project);
                 },
                 {"\"Project Folder\" internal 70 +", "  \"A.tw\" file 74", "  \"a.tw\" file 74", "  \"B.tw\" file 74"}},
        TreeCase{"ShowPanelClearThenSet",
                 [](Fixture& fx, ProjectTree& t) {
                   fx.add("a.tw");
                   // The file belongs to the project from the start but has no item while its flag
                   // is 0. Once the flag is set, it must appear between a.tw and c.tw, not at the
                   // end.
                   ProjectFile* b = fx.add("b.tw", 0);
                   fx.add("c.tw");
                   t.RefreshProjectPanel(fx.project);
                   EXPECT_EQ(t.count(), 3);  // root, a, c
                   b->ShowPanel = 1;
                   t.RefreshProjectPanel(fx.project);
                 },
                 {"\"Project Folder\" internal 70 +", "  \"a.tw\" file 74", "  \"b.tw\" file 74", "  \"c.tw\" file 74"}},
        // A cleared flag drops the item at the next refresh.
        TreeCase{"ShowPanelClearedLater",
                 [](Fixture& fx, ProjectTree& t) {
                   fx.add("a.tw");
                   // The only file under "sub", so when its flag is cleared the folder has to go
                   // together with the file.
                   fx.add("sub/b.tw");
                   t.RefreshProjectPanel(fx.project);
                   fx.file("b.tw")->ShowPanel = 0;
                   t.RefreshProjectPanel(fx.project);
                 },
                 {"\"Project Folder\" internal 70 +", "  \"a.tw\" file 74"}},
        TreeCase{"LastExternalFileRemoved",
                 [](Fixture& fx, ProjectTree& t) {
                   fx.add("a.tw");
                   fx.add("/lib/x.twi");
                   t.RefreshProjectPanel(fx.project);
                   // With its last file gone, both the "/lib" folder and the "External Files" root
                   // disappear.
                   fx.remove("x.twi");
                   t.RefreshProjectPanel(fx.project);
                 },
                 {"\"Project Folder\" internal 70 +", "  \"a.tw\" file 74"}},
        TreeCase{"LastInternalFileRemoved",
                 [](Fixture& fx, ProjectTree& t) {
                   fx.add("deep/er/a.tw");
                   fx.add("/lib/x.twi");
                   t.RefreshProjectPanel(fx.project);
                   // The folders "deep" and "er" go with their file, but the "Project Folder" root
                   // stays. A tree that never had an inside file, as in
                   // PanelStateOfExternalFolder, has no such root at all.
                   fx.remove("a.tw");
                   t.RefreshProjectPanel(fx.project);
                 },
                 {"\"Project Folder\" internal 70 +", "\"External Files\" external 71 +", "  \"/lib\" folder 72 +",
                  "    \"x.twi\" file 73"}},
        // "+-": the root open, the level-1 folder closed; the inner folder keeps its default.
        TreeCase{"PanelStateCollapsesTheFolder",
                 [](Fixture& fx, ProjectTree& t) {
                   fx.add("src/in/a.tw", 1, "+-");
                   t.RefreshProjectPanel(fx.project);
                 },
                 {"\"Project Folder\" internal 70 +", "  \"src\" folder 72 -", "    \"in\" folder 72 +",
                  "      \"a.tw\" file 74"}},
        TreeCase{"PanelStateOfExternalFolder",
                 [](Fixture& fx, ProjectTree& t) {
                   // The first sign belongs to the "External Files" root and the second to the
                   // folder. An outside folder is one item holding its whole path, so two signs
                   // cover all there is above the file.
                   fx.add("/lib/x.twi", 1, "--");
                   t.RefreshProjectPanel(fx.project);
                 },
                 {"\"External Files\" external 71 -", "  \"/lib\" folder 72 -", "    \"x.twi\" file 73"}},
        // External folders by their paths, case-folded, whatever order the files came in.
        TreeCase{"ExternalFoldersOrdered",
                 [](Fixture& fx, ProjectTree& t) {
                   fx.add("/zed/z.tw");
                   fx.add("/Lib/y.tw");
                   // "/lib/sub" is not nested under "/Lib": each outside folder is its own item at
                   // level 1. Folded, "/lib" is the shorter beginning of "/lib/sub" and so comes
                   // first.
                   fx.add("/lib/sub/w.tw");
                   fx.add("/abc/v.tw");
                   t.RefreshProjectPanel(fx.project);
                 },
                 {"\"External Files\" external 71 +", "  \"/abc\" folder 72 +", "    \"v.tw\" file 74",
                  "  \"/Lib\" folder 72 +", "    \"y.tw\" file 74", "  \"/lib/sub\" folder 72 +", "    \"w.tw\" file 74",
                  "  \"/zed\" folder 72 +", "    \"z.tw\" file 74"}},
        // Folders before files at every level, whatever order the files came in.
        TreeCase{"FoldersBeforeFiles",
                 [](Fixture& fx, ProjectTree& t) {
                   fx.add("z.tw");
                   fx.add("b/y.tw");
                   // Inside "b" the folder "a" comes before y.tw, and at the level above "b" comes
                   // before a.tw, although "a.tw" is the smaller name. Names only decide among
                   // items of one kind.
                   fx.add("b/a/x.tw");
                   fx.add("a.tw");
                   t.RefreshProjectPanel(fx.project);
                 },
                 {"\"Project Folder\" internal 70 +", "  \"b\" folder 72 +", "    \"a\" folder 72 +",
                  "      \"x.tw\" file 74", "    \"y.tw\" file 74", "  \"a.tw\" file 74", "  \"z.tw\" file 74"}},
        TreeCase{"NoProjectEmpties",
                 [](Fixture& fx, ProjectTree& t) {
                   fx.add("a.tw");
                   t.RefreshProjectPanel(fx.project);
                   // The file list is left full on purpose: the open flag alone must decide that
                   // the tree is empty.
                   fx.project.ProjectOpen = 0;
                   t.RefreshProjectPanel(fx.project);
                 },
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectTree, FilterKeepsMatchesAndClearingRestoresThePlaces) {
  Fixture fx{"Main.tw", "a.tw", "sub/b.tw", "sub/domain.tw"};
  MirrorView view;
  ProjectTree tree(&view);
  tree.RefreshProjectPanel(fx.project);
  const QStringList full = tree.Dump();
  // The call rebuilds the tree itself, so no refresh follows. "main" matches Main.tw in any case
  // and domain.tw in the middle of its name, while a.tw and b.tw drop out.
  tree.SetProjectPanelFilter("main", fx.project);
  EXPECT_EQ(tree.Dump(), QStringList({"\"Project Folder\" internal 70 +", "  \"sub\" folder 72 +",
                                      "    \"domain.tw\" file 74", "  \"Main.tw\" file 74"}));
  tree.SetProjectPanelFilter("", fx.project);
  // The files that were hidden must return to their old places, between the ones that stayed, and
  // not be added at the end.
  EXPECT_EQ(tree.Dump(), full);
  EXPECT_EQ(view.lines, mirrorOf(tree));
}

TEST(ProjectTree, DragsAndFoldersOfItems) {
  Fixture fx{"src/a.tw", "src/ui/b.tw", "c.tw", "/lib/x.twi"};
  ProjectTree tree;
  tree.RefreshProjectPanel(fx.project);
  // 0 root, 1 src, 2 ui, 3 b.tw, 4 a.tw, 5 c.tw, 6 external, 7 /lib, 8 x.twi
  ASSERT_EQ(tree.count(), 9);
  // A folder gives all files below it, joined by line ends in the order of the tree. The inner
  // folder "ui" is listed first, so b.tw comes before a.tw.
  EXPECT_EQ(tree.DragText(1), "/p/src/ui/b.tw\n/p/src/a.tw");
  EXPECT_EQ(tree.DragText(3), "/p/src/ui/b.tw");
  EXPECT_EQ(tree.DragText(0), "");
  EXPECT_EQ(tree.DragText(6), "");
  EXPECT_EQ(tree.DragText(7), "/lib/x.twi");
  EXPECT_EQ(tree.GetProjectTreeItemFolder(0, fx.project), "/p/");
  EXPECT_EQ(tree.GetProjectTreeItemFolder(2, fx.project), "/p/src/ui/");
  // A file answers with the folder that holds it, and a folder with itself. Both end in a slash,
  // so a name can be added directly.
  EXPECT_EQ(tree.GetProjectTreeItemFolder(4, fx.project), "/p/src/");
  // The files under this root can lie in many folders, so there is no single path to give, unlike
  // the internal root, which answers with the project's folder.
  EXPECT_EQ(tree.GetProjectTreeItemFolder(6, fx.project), "");
  EXPECT_EQ(tree.GetProjectTreeItemFolder(7, fx.project), "/lib/");
  // The root does know its files: src/ui/b.tw, src/a.tw and c.tw, without the outside x.twi. The
  // empty drag text of a root is therefore a rule of DragText, not a lack of files.
  EXPECT_EQ(tree.FilesOf(0).size(), 3u);
}

TEST(ProjectTree, PanelStatesWrittenFromTheTreeReadBackTheSame) {
  Fixture fx{"src/ui/b.tw", "c.tw"};
  ProjectTree tree;
  tree.RefreshProjectPanel(fx.project);
  tree.SetExpanded(1, false);  // src
  // A thin adapter that lets StoreProjectPanelStates work on this tree without a window. It
  // borrows both pointers, so they must be set before the call and the tree and project must
  // outlive it.
  struct Panel : ProjectPanel {
    ProjectTree* tree;
    const ProjectState* project;
    void RefreshProjectPanel() override { tree->RefreshProjectPanel(*project); }
    std::vector<PanelItem> Items() override { return tree->PanelItems(); }
  } panel;
  panel.tree = &tree;
  panel.project = &fx.project;
  StoreProjectPanelStates(&panel);
  // One sign for each item above the file, from the outside in: the root is open, "src" was closed
  // by SetExpanded, and "ui" inside it is still open.
  EXPECT_EQ(fx.file("b.tw")->PanelState, "+-+");
  // A fresh tree knows nothing of the earlier SetExpanded call, so an equal dump can only come
  // from the states stored in the files.
  ProjectTree again;
  again.RefreshProjectPanel(fx.project);
  EXPECT_EQ(again.Dump(), tree.Dump());
}

// ---- The popup ----

struct PopupCase {
  const char* name;
  PopupSelection selection;
  // fromTool is true for a click in the panel's tree and false for one in the information page's
  // list. It matters for the rescan item, as the FileFromList case shows.
  bool autoScan, fromTool, projectOpen;
  const char* states;  // 782 783 784 785 786 787 as 1 or 0
};

class PopupTable : public ::testing::TestWithParam<PopupCase> {};

TEST_P(PopupTable, EnablesTheItems) {
  const PopupCase& c = GetParam();
  const PopupStates s = ProjectPopupStates(c.selection, c.autoScan, c.fromTool, c.projectOpen);
  // Each flag is printed as a number, and each arg() fills the lowest marker left, so the string
  // has the digits in the order of the table, 782 first and 787 last.
  const QString got = QString("%1%2%3%4%5%6").arg(s.open).arg(s.viewer).arg(s.openIn).arg(s.rescan).arg(s.add).arg(s.remove);
  EXPECT_EQ(got, c.states);
}

// Rescan, the fourth digit, is off in the tree for an unscanned file but on for the same file in
// the list. Remove, the last digit, is on for files only. The external root also loses the third
// digit, as it stands for no single folder. With no selection just Add is left, and without a
// project nothing.
INSTANTIATE_TEST_SUITE_P(Cases, PopupTable,
                         ::testing::Values(PopupCase{"None", PopupSelection::None, false, true, true, "000010"},
                                           PopupCase{"FileScanned", PopupSelection::File, true, true, true, "111111"},
                                           PopupCase{"FileUnscanned", PopupSelection::File, false, true, true, "111011"},
                                           PopupCase{"FileFromList", PopupSelection::File, false, false, true, "111111"},
                                           PopupCase{"Folder", PopupSelection::Folder, false, true, true, "111110"},
                                           PopupCase{"InternalRoot", PopupSelection::InternalRoot, false, true, true, "111110"},
                                           PopupCase{"ExternalRoot", PopupSelection::ExternalRoot, false, true, true, "110110"},
                                           PopupCase{"NoProject", PopupSelection::None, false, true, false, "000000"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The information page ----

ProjectInfoTexts infoTexts() {
  ProjectInfoTexts t;
  // A fixed format and a plain " B" replace the user's settings, so the expected strings do not
  // depend on the machine.
  t.date = [](qint64 s) { return FormatProjectDate("%mm/%dd/%yyyy %hh:%ii", s); };
  t.size = [](std::int64_t b) { return QString::number(b) + " B"; };
  return t;
}

FileStat fakeStat() {
  // No disk is touched. The size is the length of the full path, so "/p/a.tw" gives 7, and the
  // time is one day after the epoch, 01/02/1970 00:00. A path with "missing" returns false before
  // either value is written.
  return [](const QString& f, std::int64_t& size, qint64& modified) {
    if (f.contains("missing")) return false;
    size = f.size();
    modified = 86400;
    return true;
  };
}

QStringList rowPaths(const std::vector<ProjectInfoRow>& rows) {
  QStringList out;
  for (const auto& r : rows) out << r.columns[0];
  return out;
}

TEST(ProjectInfo, RowsSortedByGroupThenPathOrInProjectOrder) {
  Fixture fx{"sub/a.tw", "/out/z.tw", "b.tw", "Sub/c.tw", "A.tw"};
  const auto t = infoTexts();
  // Files directly in the project's folder come first, then those in its subfolders, then those
  // outside. Without the groups "../out/z.tw" would lead, since "." sorts before letters. Within a
  // group case counts, so "Sub/c.tw" comes before "sub/a.tw".
  EXPECT_EQ(rowPaths(ProjectInfoRows(fx.project, true, "", t, fakeStat())),
            QStringList({"A.tw", "b.tw", "Sub/c.tw", "sub/a.tw", "../out/z.tw"}));
  // Without sorting, the rows keep the order in which the files were added to the project.
  EXPECT_EQ(rowPaths(ProjectInfoRows(fx.project, false, "", t, fakeStat())),
            QStringList({"sub/a.tw", "../out/z.tw", "b.tw", "Sub/c.tw", "A.tw"}));
  // The filter in any case, on the relative path.
  EXPECT_EQ(rowPaths(ProjectInfoRows(fx.project, true, "SUB", t, fakeStat())), QStringList({"Sub/c.tw", "sub/a.tw"}));
}

TEST(ProjectInfo, RowColumnsFlagsSizeAndDate) {
  Fixture fx{};
  ProjectFile* f = fx.add("a.tw");
  f->AutoLoad = 1;
  f->ShowWarning = 0;
  ProjectFile* m = fx.add("missing.txt");
  m->ShowWarning = 1;
  const auto rows = ProjectInfoRows(fx.project, false, "", infoTexts(), fakeStat());
  ASSERT_EQ(rows.size(), 2u);
  // After the path come AutoLoad, ShowWarning, AutoScan and ShowPanel, each as "Yes" or empty,
  // then size and date. a.tw has its warning switched off, so only the third column is empty.
  EXPECT_EQ(QStringList(rows[0].columns.begin(), rows[0].columns.end()),
            QStringList({"a.tw", "Yes", "", "Yes", "Yes", "7 B", "01/02/1970 00:00"}));
  EXPECT_EQ(rows[0].image, kProjectFileScannedImage);
  // The row points at the project's own entry instead of a copy, so it must not be used after that
  // file is removed.
  EXPECT_EQ(rows[0].file, f);
  // The stat call failed for this file, so size and date are empty, but the row is still listed
  // with its flags.
  EXPECT_EQ(QStringList(rows[1].columns.begin(), rows[1].columns.end()),
            QStringList({"missing.txt", "", "Yes", "", "Yes", "", ""}));
  EXPECT_EQ(rows[1].image, kProjectFileImage);
}

TEST(ProjectInfo, TextBlocks) {
  Fixture fx{};
  fx.project.ProjectName = "Demo";
  const auto t = infoTexts();
  EXPECT_EQ(ProjectInfoText(fx.project, t), "Project name: Demo\r\nProject File: /p/demo.twp");
  // A comment of nothing but blanks and line ends counts as none, so the text stays the same and
  // no "Comments:" heading appears.
  fx.project.ProjectComment = "  \r\n ";
  EXPECT_EQ(ProjectInfoText(fx.project, t), "Project name: Demo\r\nProject File: /p/demo.twp");
  fx.project.ProjectComment = "one\r\ntwo";
  // Built in UTC to agree with the expected text. The seconds are lost in the format: 05:06:07 is
  // shown as 05:06.
  fx.project.LastOpenDate = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC).toSecsSinceEpoch();
  fx.project.LastOpenUser = "ann";
  fx.project.LastOpenHost = "box";
  fx.project.ProjectCreator = "Tarnwick 4.00";
  EXPECT_EQ(ProjectInfoText(fx.project, t),
            "Project name: Demo\r\nProject File: /p/demo.twp\r\n\r\nLast open: Last opened on 03/04/2025 05:06 by ann on "
            "box\r\nLast open editor: Tarnwick 4.00\r\n\r\nComments: \r\none\r\ntwo");
}

TEST(ProjectInfo, TargetRows) {
  std::vector<std::unique_ptr<CompileTarget>> targets;
  auto t = std::make_unique<CompileTarget>();
  t->Name = "Default";
  t->EnableDebugger = 1;
  t->EnableCompileCount = 1;
  t->CompileCount = 12;
  // Stays out of the row because the build counter is not enabled, while the compile count of 12
  // is shown because its own flag is set.
  t->BuildCount = 3;
  t->ExecutableFormat = 1;
  t->MainFile = "main.tw";
  targets.push_back(std::move(t));
  const auto rows = TargetInfoRows(targets, "Yes");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(QStringList(rows[0].columns.begin(), rows[0].columns.end()),
            QStringList({"Default", "Yes", "", "", "", "12", "", "Console", "main.tw"}));
}

// ---- The layout ----

struct LayoutCase {
  int width, height;
  // Compared by index, so the places must be listed in the order in which ResizeProjectInfo
  // returns them.
  std::vector<GadgetPlace> places;
};

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, PlacesTheGadgets) {
  // Caption 20, buttons 110 x 25 and 90 x 25, label 48 high: I = 55.
  const ProjectInfoMeasures m{20, 110, 25, 90, 25, 48};
  const auto& c = GetParam();
  const auto got = ResizeProjectInfo(c.width, c.height, m);
  // Must stop the test when it fails, because the loop below reads c.places with the index of the
  // result.
  ASSERT_EQ(got.size(), c.places.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const auto& g = got[i];
    const auto& e = c.places[i];
    EXPECT_EQ(std::tie(g.gadget, g.x, g.y, g.width, g.height), std::tie(e.gadget, e.x, e.y, e.width, e.height))
        << "gadget " << e.gadget;
  }
  // The project frame has to be first in the result. It may take at most half of the height less
  // 60: 270 at 600, where 90 is enough, and exactly 70 at 200, where the limit applies.
  EXPECT_LE(got[0].height, (c.height - 60) / 2);
}

// R is split 60 to 40: 267 and 178 of 445. The files frame is FH + 30 high, so it ends at 110 +
// 297 = 407, and the targets frame starts 5 lower at 412 and ends at 590, 10 above the edge. The
// lists are 65 and 35 lower than their frames, without a limit at zero: 26 - 35 gives -9 in the
// small window. The filter and the sort box keep their width of 200 at any size.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LayoutTable,
    ::testing::Values(
        // F = 20 + 55 + 15 = 90; R = 600 - 90 - 25 - 40 = 445; FH = 267; TH = 178.
        LayoutCase{800, 600,
                   {{GADGET_ProjectInfo_FrameProject, 20, 10, 760, 90},
                    {GADGET_ProjectInfo_Info, 30, 35, 625, 55},
                    {GADGET_ProjectInfo_OpenOptions, 660, 45, 110, 25},
                    {GADGET_ProjectInfo_OpenCompilerOptions, 660, 75, 110, 25},
                    {GADGET_ProjectInfo_FrameFiles, 20, 110, 760, 297},
                    {GADGET_ProjectInfo_FilterInput, 30, 135, 200, 25},
                    {GADGET_ProjectInfo_SortFiles, 240, 135, 200, 25},
                    {GADGET_ProjectInfo_Files, 30, 165, 740, 232},
                    {GADGET_ProjectInfo_FrameTargets, 20, 412, 760, 178},
                    {GADGET_ProjectInfo_Targets, 30, 437, 740, 143}}},
        // F = min(90, 70) = 70; R = 200 - 70 - 25 - 40 = 65; FH = 39; TH = 26.
        LayoutCase{300, 200,
                   {{GADGET_ProjectInfo_FrameProject, 20, 10, 260, 70},
                    {GADGET_ProjectInfo_Info, 30, 35, 125, 35},
                    {GADGET_ProjectInfo_OpenOptions, 160, 45, 110, 25},
                    {GADGET_ProjectInfo_OpenCompilerOptions, 160, 75, 110, 25},
                    {GADGET_ProjectInfo_FrameFiles, 20, 90, 260, 69},
                    {GADGET_ProjectInfo_FilterInput, 30, 115, 200, 25},
                    {GADGET_ProjectInfo_SortFiles, 240, 115, 200, 25},
                    {GADGET_ProjectInfo_Files, 30, 145, 240, 4},
                    {GADGET_ProjectInfo_FrameTargets, 20, 164, 260, 26},
                    {GADGET_ProjectInfo_Targets, 30, 189, 240, -9}}}));

}  // namespace
}  // namespace tw::ide
