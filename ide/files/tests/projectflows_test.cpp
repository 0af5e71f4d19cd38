// Opening, closing and changing the project over the source flows, with editors, tabs,
// messages and requesters in memory and answers queued by the test.
#include "projectflows.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <map>

#include "catalog.h"
#include "compiletarget.h"
#include "filemonitor.h"
#include "filenames.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

constexpr int kYes = 6, kNo = 7, kCancel = 2;

class Hosts : public SourceHost, public ProjectHost {
 public:
  std::map<int, std::string> editors;
  std::map<int, bool> modified;
  int nextGadget = 100;
  QStringList tabs;
  QStringList messages;
  std::deque<int> answers;  // of ShowMessage; Yes when none is queued
  std::deque<QString> files;  // of the open-file requester; cancelled when none is queued
  QStringList requesters;     // their titles
  std::vector<std::pair<int, QString>> menu;
  std::function<void()> onFlush;
  SourceFiles* flows = nullptr;
  ProjectFlows* projects = nullptr;
  int scans = 0;

  // The source side.
  int CreateSourceEditor(SourceFile&) override {
    editors[++nextGadget] = {};
    return nextGadget;
  }
  void FreeSourceEditor(int gadget) override { editors.erase(gadget); }
  void SetEditorCodePage(int, int) override {}
  void SetEditorText(int gadget, const std::string& bytes) override { editors[gadget] = bytes; }
  std::string GetEditorText(int gadget) override { return editors[gadget]; }
  bool IsEditorModified(int gadget) override { return modified[gadget]; }
  void SetEditorModified(int gadget, bool m) override { modified[gadget] = m; }
  int GetLineCount(int) override { return 1; }
  void GoToLine(int, int, int) override {}
  void UpdateCaretFields(SourceFile&) override {}
  int ShowMessage(const QString&, const QString& text, int) override {
    messages << text;
    if (answers.empty()) return kYes;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  void AddTab(const QString& title) override { tabs << title; }
  void RemoveTab(int index) override { tabs.removeAt(index); }
  void SetTabText(int index, const QString& text) override { tabs[index] = text; }
  void MoveTab(int from, int to) override { tabs.move(from, to); }
  std::deque<QString> saveAs;  // of the save requester; cancelled when none is queued
  QString SaveFileRequester(const QString&, const QString&, const QString&, int, int&) override {
    if (saveAs.empty()) return {};
    const QString f = saveAs.front();
    saveAs.pop_front();
    return f;
  }
  void FlushEvents() override {
    if (onFlush) onFlush();
  }
  bool IsProjectFile(const QString& file) override { return tw::ide::IsProjectFile(file); }
  bool LoadProject(const QString& file) override { return projects->LoadProject(file) != 0; }
  void LinkSourceToProject(SourceFile& s) override { projects->LinkSource(s); }
  void UnlinkSourceFromProject(SourceFile& s, bool rescan) override { projects->UnlinkSource(s, rescan); }

  // The project side.
  void RefreshSourceTab(SourceFile& s) override { flows->RefreshSourceTab(s); }
  void UpdateActiveSourceState() override {}
  void ScanFileForItems(const QString&, ParserData& data) override {
    ++scans;
    data.HasLineArray = true;
  }
  void FreeParserData(ParserData& data) override { data.HasLineArray = false; }
  QString OpenFileRequester(const QString& title, const QString&, const QString&) override {
    requesters << title;
    if (files.empty()) return {};
    const QString f = files.front();
    files.pop_front();
    return f;
  }
  ProjectWriteContext WriteContext() override {
    ProjectWriteContext c;
    c.clock = [] { return qint64(1797543000); };
    c.user = "ann";
    c.host = "box";
    c.creator = "Tarnwick 4.00 (Linux - x64)";
    return c;
  }
  void AddMenuItem(int item, const QString& text, bool checked) override {
    menu.emplace_back(item, text + (checked ? " *" : ""));
  }
};

std::string projectXml(const std::string& files, const std::string& options = "", const std::string& targets = "") {
  return "<?xml version=\"1.0\"?>\n<project xmlns=\"urn:tarnwick:project\" version=\"1.0\">"
         "<section name=\"config\"><options name=\"Demo\"" + options + "/></section>"
         "<section name=\"files\">" + files + "</section>"
         "<section name=\"targets\">" + targets + "</section></project>\n";
}

// A file element with the flags of a file that was open (or not) at the last close.
std::string fileXml(const std::string& name, int lastOpen = 0, int sortIndex = 999, int warn = 0) {
  return "<file name=\"" + name + "\"><config load=\"0\" scan=\"1\" panel=\"1\" warn=\"" + std::to_string(warn) +
         "\" lastopen=\"" + std::to_string(lastOpen) + "\" sortindex=\"" + std::to_string(sortIndex) + "\"/></file>";
}

class Projects : public testing::Test {
 protected:
  void SetUp() override {
    reset();
    hosts.flows = &files;
    hosts.projects = &projects;
    files.NewSource("", false);  // the start's "<New>" tab
  }
  void TearDown() override {
    projects.CloseProject(true);
    reset();
  }
  static void reset() {
    OpenSources.clear();
    ActiveSource = ProjectInfoSource = nullptr;
    Project = ProjectState();
    ProjectTargets.clear();
    ProjectDefaultTarget = nullptr;
  }
  QString path(const std::string& name) { return QString::fromStdString(dir / name); }
  void write(const std::string& name, const std::string& bytes) { writeBytes(dir / name, bytes); }
  // The open sources in tab order, "-" for an unnamed one.
  std::string openNames() {
    QStringList out;
    for (auto& s : OpenSources)
      out << (s.get() == ProjectInfoSource ? "[info]" : s->FileName.isEmpty() ? "-" : FilePart(s->FileName));
    return out.join(' ').toStdString();
  }
  // The sortindex and lastopen of each file element of the saved project, in file order.
  std::string savedOrder(const std::string& name) {
    const std::string xml = readBytes(dir / name);
    std::string out;
    for (size_t at = xml.find("<file "); at != std::string::npos; at = xml.find("<file ", at + 1)) {
      const size_t n = xml.find("name=\"", at) + 6, l = xml.find("lastopen=\"", at) + 10, si = xml.find("sortindex=\"", at) + 11;
      out += xml.substr(n, xml.find('"', n) - n) + ":" + xml.substr(l, 1) + ":" + xml.substr(si, xml.find('"', si) - si) + " ";
    }
    return out;
  }

  TempFolder dir;
  Hosts hosts;
  FileSettings settings;
  SourceFiles files{hosts, settings};
  ProjectFlows projects{files, hosts, hosts, ProjectSettings{}};
};

TEST_F(Projects, LoadOpensTheLastOpenFilesInTheirOrderAfterTheInformationTab) {
  for (const char* n : {"a.tw", "b.tw", "c.tw", "d.txt"}) write(n, "x\n");
  write("p.twp", projectXml(fileXml("a.tw", 1, 3) + fileXml("b.tw") + fileXml("c.tw", 1, 1) + fileXml("d.txt")));
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  // The empty start tab gave its place to the first file.
  EXPECT_EQ(openNames(), "[info] c.tw a.tw");
  EXPECT_EQ(hosts.tabs, QStringList({"Project [Demo]", "c.tw", "a.tw"}));
  EXPECT_EQ(SourceIndex(ProjectInfoSource), 0);
  EXPECT_EQ(ProjectInfoSource->EditorGadget, 0);
  // The last file of the project in tab order is active; closed scanned files keep a scan.
  EXPECT_EQ(FilePart(ActiveSource->FileName), "a.tw");
  EXPECT_EQ(hosts.scans, 2);
  for (auto& f : Project.ProjectFiles) EXPECT_EQ(f->Parser.HasLineArray, f->Source == nullptr) << f->FileName.toStdString();
  EXPECT_EQ(hosts.messages, QStringList());
  ASSERT_EQ(ProjectTargets.size(), 1u);  // a project without targets gets its default one
  EXPECT_EQ(ProjectDefaultTarget, ProjectTargets[0].get());
  // The same file again changes nothing.
  EXPECT_EQ(projects.LoadProject(path("p.twp")), 1);
  EXPECT_EQ(openNames(), "[info] c.tw a.tw");
}

TEST_F(Projects, OpenModesChooseTheFilesThatOpen) {
  struct Case {
    int mode;
    std::string open;
  };
  for (const char* n : {"main.tw", "auto.tw", "last.tw"}) write(n, "x\n");
  const std::string list = "<file name=\"main.tw\"><config load=\"0\" lastopen=\"0\"/></file>"
                           "<file name=\"auto.tw\"><config load=\"1\" lastopen=\"0\" sortindex=\"2\"/></file>"
                           "<file name=\"last.tw\"><config load=\"0\" lastopen=\"1\" sortindex=\"1\"/></file>";
  const std::string target = "<target name=\"T\" enabled=\"1\" default=\"1\"><inputfile value=\"main.tw\"/></target>";
  // The empty start tab gives its place to the first file that opens.
  for (const Case& c : {Case{0, "[info] last.tw"}, Case{1, "[info] main.tw last.tw auto.tw"}, Case{2, "[info] auto.tw"},
                        Case{3, "[info] main.tw"}, Case{4, "[info] -"}}) {
    write("p.twp", projectXml(list, " openmode=\"" + std::to_string(c.mode) + "\"", target));
    ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
    EXPECT_EQ(openNames(), c.open) << "mode " << c.mode;
    ASSERT_EQ(projects.CloseProject(false), 1);
    // Back to one empty tab for the next case.
    while (OpenSources.size() > 1) files.CloseSource(OpenSources.back().get());
    if (!OpenSources.front()->FileName.isEmpty()) {
      files.NewSource("", false);
      files.CloseSource(OpenSources.front().get());
    }
  }
}

TEST_F(Projects, MissingAndChangedFilesAreReportedOnce) {
  write("a.tw", "one\n");
  write("b.tw", "two\n");
  write("moved.tw", "moved\n");
  const std::string md5 = FileChecksum(path("a.tw")).toStdString();
  write("p.twp", projectXml("<file name=\"a.tw\"><config warn=\"1\"/><fingerprint md5=\"" + md5 + "\"/></file>" +
                            fileXml("gone.tw") + fileXml("b.tw", 0, 999, 1) + fileXml("lost.tw") + fileXml("c.tw", 0, 999, 1)));
  write("c.tw", "three\n");
  write("a.tw", "changed\n");
  hosts.answers = {kNo, kYes};  // keep gone.tw, look for lost.tw
  hosts.files = {path("moved.tw")};
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  ASSERT_EQ(hosts.messages.size(), 3);
  EXPECT_EQ(hosts.messages[0].toStdString(),
            "The file '" + (dir / "gone.tw") + "' cannot be found.\r\nDo you want to search for it?");
  EXPECT_TRUE(hosts.messages[1].contains("lost.tw"));
  // One line per changed file: a.tw changed, b.tw and c.tw have no fingerprint.
  EXPECT_EQ(hosts.messages[2].toStdString(), "The following files were modified while the project was closed:\r\n\r\n" +
                                                 (dir / "a.tw") + "\r\n" + (dir / "b.tw") + "\r\n" + (dir / "c.tw"));
  QStringList names;
  for (auto& f : Project.ProjectFiles) names << FilePart(f->FileName);
  EXPECT_EQ(names, QStringList({"a.tw", "gone.tw", "b.tw", "moved.tw", "c.tw"}));
  // A located file opens whatever the mode says.
  EXPECT_EQ(openNames(), "[info] moved.tw");
  EXPECT_EQ(Project.ProjectFiles[3]->Source, ActiveSource);
}

TEST_F(Projects, AFifoCountsAsMissing) {
  ASSERT_EQ(mkfifo((dir / "pipe.tw").c_str(), 0600), 0);
  write("p.twp", projectXml(fileXml("pipe.tw", 1, 1, 1)));
  hosts.answers = {kNo};
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  ASSERT_EQ(hosts.messages.size(), 1);
  EXPECT_TRUE(hosts.messages[0].startsWith("The file '")) << hosts.messages[0].toStdString();
  EXPECT_EQ(hosts.scans, 0);
  EXPECT_EQ(projects.CloseProject(false), 1);  // and the save does not hash it
}

TEST_F(Projects, CloseRecordsTheTabsAndReopensThemInOrder) {
  for (const char* n : {"a.tw", "b.tw", "c.tw", "d.tw", "e.tw", "x.tw"}) write(n, "x\n");
  write("p.twp", projectXml(fileXml("a.tw") + fileXml("b.tw") + fileXml("c.tw") + fileXml("d.tw") + fileXml("e.tw")));
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  // Tabs: 1 c, 2 x (no project file), 3 a, 4 e.
  for (const char* n : {"c.tw", "x.tw", "a.tw", "e.tw"}) ASSERT_EQ(files.LoadSourceFile(path(n)), 1);
  // The start tab stays: the project opened no file into it.
  files.CloseSource(OpenSources[1].get());
  files.ChangeActiveSource(OpenSources[2].get());
  ASSERT_EQ(openNames(), "[info] c.tw x.tw a.tw e.tw");
  ASSERT_EQ(projects.CloseProject(false), 1);
  EXPECT_EQ(savedOrder("p.twp"), "a.tw:1:3 b.tw:0:999 c.tw:1:1 d.tw:0:999 e.tw:1:4 ");
  // The file outside the project stays and is active again.
  EXPECT_EQ(openNames(), "x.tw");
  EXPECT_EQ(ActiveSource, OpenSources[0].get());
  EXPECT_EQ(ProjectInfoSource, nullptr);
  EXPECT_TRUE(ProjectTargets.empty());
  EXPECT_EQ(hosts.tabs, QStringList({"x.tw"}));
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  EXPECT_EQ(openNames(), "[info] x.tw c.tw a.tw e.tw");
}

TEST_F(Projects, CancelAtTheSecondQuestionKeepsTheProjectOpen) {
  write("a.tw", "x\n");
  write("b.tw", "x\n");
  write("p.twp", projectXml(fileXml("a.tw", 1, 1) + fileXml("b.tw", 1, 2)));
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  for (auto& s : OpenSources) hosts.modified[s->EditorGadget] = s.get() != ProjectInfoSource;
  hosts.answers = {kNo, kCancel};  // a.tw: do not save; b.tw: cancel
  EXPECT_EQ(projects.CloseProject(false), 0);
  EXPECT_EQ(hosts.messages.size(), 2);
  EXPECT_TRUE(Project.ProjectOpen);
  EXPECT_EQ(openNames(), "[info] b.tw");
  EXPECT_NE(OpenSources[1]->ProjectFile, nullptr);
  EXPECT_EQ(Project.ProjectBusy, 0);
}

TEST_F(Projects, AFailedSaveKeepsTheProjectOpenWithItsSourcesLinked) {
  write("a.tw", "x\n");
  write("p.twp", projectXml(fileXml("a.tw", 1, 1), " closefiles=\"0\""));
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  // The project file's name now names a folder that is not empty: no write can replace it.
  std::filesystem::remove(dir / "p.twp");
  std::filesystem::create_directories(dir / "p.twp/in");
  EXPECT_EQ(projects.CloseProject(false), 0);
  EXPECT_EQ(hosts.messages.back(), "The project file cannot be saved to disk.");
  EXPECT_TRUE(Project.ProjectOpen);
  ASSERT_EQ(openNames(), "[info] a.tw");
  EXPECT_EQ(OpenSources[1]->ProjectFile, Project.ProjectFiles[0].get());
  EXPECT_EQ(Project.ProjectFiles[0]->Source, OpenSources[1].get());
  EXPECT_EQ(Project.ProjectBusy, 0);
  // The forced close at the exit gets through without a message.
  const qsizetype shown = hosts.messages.size();
  EXPECT_EQ(projects.CloseProject(true), 0);
  EXPECT_EQ(hosts.messages.size(), shown);
}

TEST_F(Projects, ALoadOrACloseFromADispatchedEventIsRefused) {
  write("a.tw", "x\n");
  write("p.twp", projectXml(fileXml("a.tw", 1, 1)));
  write("q.twp", projectXml(""));
  std::vector<int> nested;
  hosts.onFlush = [&] {
    if (!Project.ProjectBusy) return;
    nested.push_back(projects.LoadProject(path("q.twp")));
    nested.push_back(projects.CloseProject(false));
  };
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  hosts.onFlush = {};
  ASSERT_FALSE(nested.empty());
  for (int r : nested) EXPECT_EQ(r, 0);
  EXPECT_EQ(Project.ProjectFileName, path("p.twp"));
}

TEST_F(Projects, ALoadThatFailsLeavesTheOpenProject) {
  write("p.twp", projectXml(""));
  write("bad.twp", "<project xmlns=\"urn:other\"/>");
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  EXPECT_EQ(projects.LoadProject(path("bad.twp")), 0);
  EXPECT_EQ(hosts.messages.back().toStdString(), "The project file cannot be loaded.\r\n" + (dir / "bad.twp"));
  EXPECT_EQ(Project.ProjectFileName, path("p.twp"));
  // Build mode prints the two lines instead.
  QStringList console;
  projects.settings().buildMode = true;
  projects.settings().console = [&](const QString& line) { console << line; };
  EXPECT_EQ(projects.LoadProject(path("bad.twp")), 0);
  EXPECT_EQ(console, QStringList({"Project", "The project file cannot be loaded."}));
}

TEST_F(Projects, TargetMenusListTheFirstHundredWithTheDefaultChecked) {
  std::string targets;
  for (int i = 0; i < 101; ++i)
    targets += "<target name=\"T" + std::to_string(i) + (i == 1 ? "&amp;x" : "") + "\" enabled=\"1\" default=\"" +
               (i == 1 ? "1" : "0") + "\"/>";
  write("p.twp", projectXml("", "", targets));
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  projects.UpdateDefaultTargetMenu();
  projects.UpdateBuildTargetMenu();
  ASSERT_EQ(hosts.menu.size(), 200u);
  EXPECT_EQ(hosts.menu[0], std::make_pair(567, QString("T0")));
  EXPECT_EQ(hosts.menu[1], std::make_pair(568, QString("T1&&x *")));
  EXPECT_EQ(hosts.menu[99].first, 666);
  EXPECT_EQ(hosts.menu[100], std::make_pair(668, QString("T0")));
  EXPECT_EQ(hosts.menu[199].first, 767);
}

TEST_F(Projects, AddAndRemoveTheActiveSource) {
  write("a.tw", "x\n");
  write("p.twp", projectXml(""));
  ASSERT_EQ(files.LoadSourceFile(path("a.tw")), 1);
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  files.ChangeActiveSource(OpenSources[1].get());
  EXPECT_EQ(hosts.tabs, QStringList({"Project [Demo]", "a.tw"}));
  projects.AddSourceToProject();
  ASSERT_EQ(Project.ProjectFiles.size(), 1u);
  EXPECT_EQ(ActiveSource->ProjectFile, Project.ProjectFiles[0].get());
  projects.AddSourceToProject();  // once only
  EXPECT_EQ(Project.ProjectFiles.size(), 1u);
  ASSERT_EQ(projects.CloseProject(false), 1);
  EXPECT_NE(readBytes(dir / "p.twp").find("<file name=\"a.tw\">"), std::string::npos);
  // Closing took the file's source with it; open it again and take it out.
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  ASSERT_EQ(openNames(), "[info] a.tw");
  projects.RemoveSourceFromProject();
  EXPECT_TRUE(Project.ProjectFiles.empty());
  EXPECT_EQ(ActiveSource->ProjectFile, nullptr);
  EXPECT_EQ(openNames(), "[info] a.tw");
  // The information tab takes neither.
  files.ChangeActiveSource(ProjectInfoSource);
  projects.AddSourceToProject();
  EXPECT_TRUE(Project.ProjectFiles.empty());
}

TEST_F(Projects, TheInformationTabStaysFirstAndClosingItActivatesTheFirstSource) {
  write("a.tw", "x\n");
  write("b.tw", "x\n");
  ASSERT_EQ(files.LoadSourceFile(path("a.tw")), 1);
  ASSERT_EQ(files.LoadSourceFile(path("b.tw")), 1);
  write("p.twp", projectXml(""));
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  EXPECT_EQ(openNames(), "[info] a.tw b.tw");
  EXPECT_EQ(ActiveSource, ProjectInfoSource);  // no file of the project is open
  // A drag onto its place, or of the tab itself, moves nothing before it.
  // The bar has moved the tab when it reports the drop.
  auto drag = [&](int from, int to) {
    files.ChangeActiveSource(OpenSources[std::size_t(from)].get());
    hosts.tabs.move(from, to);
    files.MoveActiveSource(to);
  };
  drag(2, 0);
  EXPECT_EQ(openNames(), "[info] b.tw a.tw");
  drag(0, 2);
  EXPECT_EQ(openNames(), "[info] b.tw a.tw");
  EXPECT_EQ(hosts.tabs, QStringList({"Project [Demo]", "b.tw", "a.tw"}));
  ASSERT_EQ(projects.CloseProject(false), 1);
  EXPECT_EQ(openNames(), "b.tw a.tw");
  EXPECT_EQ(ActiveSource, OpenSources[0].get());
}

// A new source, or one saved under a project file's name, belongs to the project from then on;
// the file's kept scan goes, and comes back when the source leaves the name.
TEST_F(Projects, SavingUnderAProjectFilesNameLinks) {
  write("n.tw", "old\n");
  write("p.twp", projectXml(fileXml("n.tw")));
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  ProjectFile& n = *Project.ProjectFiles[0];
  ASSERT_TRUE(n.Parser.HasLineArray);
  SourceFile& fresh = files.NewSource("", false);
  EXPECT_EQ(fresh.ProjectFile, nullptr);  // unnamed: never linked
  hosts.saveAs = {path("n.tw"), path("other.tw")};
  hosts.answers = {kYes};  // overwrite n.tw
  ASSERT_EQ(files.SaveSourceAs(), 1);
  EXPECT_EQ(fresh.ProjectFile, &n);
  EXPECT_EQ(n.Source, &fresh);
  EXPECT_FALSE(n.Parser.HasLineArray);
  ASSERT_EQ(files.SaveSourceAs(), 1);
  EXPECT_EQ(fresh.ProjectFile, nullptr);
  EXPECT_EQ(n.Source, nullptr);
  EXPECT_TRUE(n.Parser.HasLineArray);
}

// The scan results the lookups reach, by the two switches and whether the current source is a
// file of the project.
struct LookupCase {
  bool projectItems, allFileItems, currentInProject, everyOpenSource;
  const char* order;
};

TEST_F(Projects, LookupsSearchBySwitchesAndMembership) {
  for (const char* n : {"p1.tw", "p2.tw", "p3.tw", "o1.tw", "o2.tw"}) write(n, "x\n");
  write("p.twp", projectXml(fileXml("p1.tw", 1, 1) + fileXml("p2.tw") + fileXml("p3.tw", 1, 2)));
  ASSERT_EQ(files.LoadSourceFile(path("o1.tw")), 1);
  ASSERT_EQ(files.LoadSourceFile(path("o2.tw")), 1);
  ASSERT_EQ(projects.LoadProject(path("p.twp")), 1);
  ASSERT_EQ(openNames(), "[info] o1.tw o2.tw p1.tw p3.tw");
  SourceFile& inside = *OpenSources[3];
  SourceFile& outside = *OpenSources[1];
  auto name = [](const LookupSource& l) {
    if (l.source) return FilePart(l.source->FileName).toStdString();
    for (auto& f : Project.ProjectFiles)
      if (&f->Parser == l.data) return "closed " + FilePart(f->FileName).toStdString();
    return std::string("?");
  };
  const LookupCase cases[] = {
      // The project's files in project order: p1, p3 (sort indexes 1 and 2), then p2.
      {true, false, true, false, "p3.tw p2.tw(closed)"},
      {true, false, false, false, ""},
      {false, true, true, false, "o1.tw o2.tw p3.tw"},
      {false, true, false, false, "o2.tw p1.tw p3.tw"},
      {true, true, true, false, "p3.tw p2.tw(closed) o1.tw o2.tw"},
      // Outside the project its files are left to the project switch.
      {true, true, false, false, "o2.tw"},
      // Quick help: the project's files when in it, whatever the switches, then the others.
      {false, false, true, true, "p3.tw p2.tw(closed) o1.tw o2.tw"},
      {false, false, false, true, "o2.tw"},
  };
  for (const LookupCase& c : cases) {
    SourceFile& current = c.currentInProject ? inside : outside;
    std::string got;
    for (const LookupSource& l : ProjectLookupOrder(&current.Parser, c.everyOpenSource, c.projectItems, c.allFileItems)) {
      std::string n = name(l);
      if (n.rfind("closed ", 0) == 0) n = n.substr(7) + "(closed)";
      got += (got.empty() ? "" : " ") + n;
    }
    EXPECT_EQ(got, c.order) << c.projectItems << c.allFileItems << " in " << c.currentInProject << " every "
                            << c.everyOpenSource;
  }
}

}  // namespace
}  // namespace tw::ide
