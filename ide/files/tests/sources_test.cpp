/*
 * Drives the tab, load, save, close and recovery flows of SourceFiles against a host kept in
 * memory, with real files in a temporary folder. A test queues the user's answers, calls a method,
 * then compares tab titles, editor text, messages and the bytes on disk. OpenSources, ActiveSource
 * and ProjectInfoSource are globals that outlive a test, so the fixtures reset them, and the tabs
 * of the host are expected to follow the order of OpenSources. The recovery tests also play the
 * end of one session and the start of the next; the form tests use a host that checks a form
 * file's version first.
 */
#include "sources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>

#include "catalog.h"
#include "os/files.h"
#include "recovery.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

// Editors, tabs, messages and the file requester in memory; answers are queued by the test.
class FakeHost : public SourceHost {
 public:
  struct Editor {
    std::string text;
    bool modified = false;
    // Starts at a value that no test expects, so a load that forgets SetEditorCodePage shows up as
    // -1 instead of 0 or 65001.
    int codePage = -1;
    int line = 1;
  };
  // Keyed by gadget number. The accessors below use at(), which throws for a number that is not
  // there, so touching a freed editor fails the test.
  std::map<int, Editor> editors;
  // Incremented before use, so the first editor is 101. Numbers are not reused within one host, so
  // a stale gadget number cannot reach a newer editor by accident.
  int nextGadget = 100;
  QStringList tabs;
  struct Message {
    QString text;
    int flags;
  };
  std::vector<Message> messages;
  std::deque<int> answers;  // of ShowMessage; 6 when none is queued
  // File name and the pattern index chosen with it, one pair for each time the requester opens.
  std::deque<std::pair<QString, int>> requesterAnswers;
  std::vector<std::pair<int, int>> history;  // source id, kind
  QStringList viewer;
  // Not owned; the tests only compare it with ActiveSource.
  const SourceFile* shown = nullptr;

  int CreateSourceEditor(SourceFile&) override {
    editors[++nextGadget] = {};
    return nextGadget;
  }
  void FreeSourceEditor(int gadget) override { editors.erase(gadget); }
  void SetEditorCodePage(int gadget, int codePage) override { editors.at(gadget).codePage = codePage; }
  void SetEditorText(int gadget, const std::string& bytes) override { editors.at(gadget).text = bytes; }
  std::string GetEditorText(int gadget) override { return editors.at(gadget).text; }
  bool IsEditorModified(int gadget) override { return editors.at(gadget).modified; }
  void SetEditorModified(int gadget, bool m) override { editors.at(gadget).modified = m; }
  // One more than the number of '\n', so an empty text has one line, as in a real editor.
  int GetLineCount(int gadget) override {
    return 1 + int(std::count(editors.at(gadget).text.begin(), editors.at(gadget).text.end(), '\n'));
  }
  void GoToLine(int gadget, int line, int) override { editors.at(gadget).line = line; }
  // Only the line comes from the editor; the three columns are fixed at 1. FakeLineHost overrides
  // this where the column matters.
  void UpdateCaretFields(SourceFile& s) override {
    s.CurrentLine = editors.at(s.EditorGadget).line;
    s.CurrentColumnBytes = s.CurrentColumnChars = s.CurrentColumnDisplay = 1;
  }
  void ShowEditor(const SourceFile* s) override { shown = s; }
  // Records the message before it answers, so a test sees questions it did not expect too. With no
  // answer queued the result is 6, which the flows take as Yes.
  int ShowMessage(const QString&, const QString& text, int flags) override {
    messages.push_back({text, flags});
    if (answers.empty()) return 6;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  void AddTab(const QString& title) override { tabs << title; }
  void RemoveTab(int index) override { tabs.removeAt(index); }
  void SetTabText(int index, const QString& text) override { tabs[index] = text; }
  void MoveTab(int from, int to) override { tabs.move(from, to); }
  void SelectTab(int index) override { selectedTab = index; }
  int selectedTab = -1;
  // An empty queue acts as a cancelled requester: the name is empty and chosen keeps the caller's
  // value.
  QString SaveFileRequester(const QString&, const QString&, const QString&, int, int& chosen) override {
    if (requesterAnswers.empty()) return {};
    auto [name, pattern] = requesterAnswers.front();
    requesterAnswers.pop_front();
    chosen = pattern;
    return name;
  }
  // A null source is stored as id 0, which FindCompileTargetById finds nothing for.
  void RecordHistoryEvent(SourceFile* s, int kind) override { history.push_back({s ? s->ID : 0, kind}); }
  void ShowFileInFileViewer(const QString& file) override { viewer << file; }

  // Imitates typing: only the editor's text and flag change. The tab in the host gets its "*"
  // later, when SourceFiles updates the title, for example through SetSourceModified(-1).
  void edit(SourceFile* s, const std::string& text) {
    editors.at(s->EditorGadget).text = text;
    editors.at(s->EditorGadget).modified = true;
  }
};

class Flows : public ::testing::Test {
 protected:
  // The globals may still hold what another test left. The version text has to equal the one in
  // kFixture, or an unedited save would write a different options block and the byte comparison
  // would fail.
  void SetUp() override {
    OpenSources.clear();
    ActiveSource = nullptr;
    ProjectInfoSource = nullptr;
    settings.versionText = "Tarnwick 4.00 (Linux - x64)";
  }
  // OpenSources owns the sources, so clearing it leaves ActiveSource pointing at freed memory
  // until it is set to null.
  void TearDown() override {
    OpenSources.clear();
    ActiveSource = nullptr;
  }
  // The IDE's start: one empty "<New>" tab.
  void start() { files.NewSource("", true); }
  QString path(const std::string& name) { return QString::fromStdString(t / name); }
  QStringList messageTexts() {
    QStringList out;
    for (auto& m : host.messages) out << m.text;
    return out;
  }
  TempFolder t;
  // The host and the settings are declared before files because files is constructed from both.
  FakeHost host;
  FileSettings settings;
  SourceFiles files{host, settings};
};

// Three lines of code and the options block, with CR LF breaks and no break at the end.
// CursorPosition counts from 0, so 2 is the third line.
const std::string kFixture = "Debug 1\r\nDebug 2\r\nDebug 3\r\n; IDE Options = Tarnwick 4.00 (Linux - x64)\r\n"
                             "; CursorPosition = 2\r\n; iOSAppOrientation = 0\r\n; AndroidAppCode = 0\r\n"
                             "; AndroidAppOrientation = 0\r\n; EnableXP\r\n; DPIAware";

TEST_F(Flows, OpeningIntoTheStartTabLeavesOneTab) {
  start();
  EXPECT_EQ(host.tabs, QStringList{"<New>"});
  writeBytes(t / "a.tw", kFixture);
  EXPECT_EQ(files.LoadSourceFile(path("a.tw")), 1);
  EXPECT_EQ(host.tabs, QStringList{"a.tw"});
  ASSERT_EQ(OpenSources.size(), 1u);
  SourceFile* s = ActiveSource;
  EXPECT_EQ(host.shown, s);
  // The block and the line break before it are cut off; the editor sees only the code.
  EXPECT_EQ(host.editors.at(s->EditorGadget).text, "Debug 1\r\nDebug 2\r\nDebug 3");
  EXPECT_EQ(host.editors.at(s->EditorGadget).line, 3);  // the stored 0-based line 2
  // The fixture has no byte order mark. A source with the UTF-8 mark gets 65001 instead, as the
  // wide file in LoadErrorsAndOtherRoutes does.
  EXPECT_EQ(host.editors.at(s->EditorGadget).codePage, 0);
  EXPECT_EQ(host.editors.size(), 1u);  // the start tab's editor is freed
  EXPECT_EQ(s->ExistsOnDisk, 1);
  EXPECT_EQ(s->DiskFileSize, qint64(kFixture.size()));
  EXPECT_EQ(s->DiskChecksum.size(), 32);
  // Unedited, the save writes the same bytes.
  EXPECT_EQ(files.SaveActiveSource(), 1);
  EXPECT_EQ(readBytes(t / "a.tw"), kFixture);
  EXPECT_TRUE(host.messages.empty());
  // Opening it again (through another spelling of the path) activates the tab.
  EXPECT_EQ(files.LoadSourceFile(path("./a.tw")), 1);
  EXPECT_EQ(OpenSources.size(), 1u);
}

// The counterpart of the test above: a start tab with text in it is not replaced, since that would
// lose what was typed.
TEST_F(Flows, AModifiedStartTabStays) {
  start();
  host.edit(ActiveSource, "typed");
  // -1 sets the modified state and 0 clears it; the call also rewrites the tab's title.
  files.SetSourceModified(-1);
  writeBytes(t / "a.tw", "x");
  files.LoadSourceFile(path("a.tw"));
  EXPECT_EQ(host.tabs, (QStringList{"<New>*", "a.tw"}));
}

// A source is identified by the file it leads to, not by the spelling of its path: names differing
// in case are two files here, while a path through a symbolic link reaches the same one.
TEST_F(Flows, TwoFilesDifferingInCaseAreTwoTabsAndALinkedFolderIsOne) {
  start();
  writeBytes(t / "A.tw", "upper");
  writeBytes(t / "a.tw", "lower");
  ASSERT_EQ(::symlink(t.path().c_str(), (t / "link").c_str()), 0);
  files.LoadSourceFile(path("A.tw"));
  files.LoadSourceFile(path("a.tw"));
  EXPECT_EQ(host.tabs, (QStringList{"A.tw", "a.tw"}));
  EXPECT_EQ(files.LoadSourceFile(path("link/a.tw")), 1);
  EXPECT_EQ(OpenSources.size(), 2u);
  // The tab keeps the name it was first opened under, although the last load came through the
  // link.
  EXPECT_EQ(ActiveSource->FileName, path("a.tw"));
  EXPECT_EQ(files.FindSourceByFileName(path("link/A.tw"))->FileName, path("A.tw"));
  EXPECT_EQ(files.FindSourceByFileName(path("missing.tw")), nullptr);
}

TEST_F(Flows, LookupsById) {
  start();
  SourceFile& a = *ActiveSource;
  SourceFile& b = files.NewSource("", false);
  EXPECT_NE(a.ID, b.ID);
  // Id 0 stands for no source and must not match one.
  EXPECT_EQ(SourceFiles::FindCompileTargetById(0), nullptr);
  EXPECT_EQ(SourceFiles::FindCompileTargetById(a.ID), &a);
  EXPECT_EQ(SourceFiles::FindCompileTargetById(b.ID), &b);
  // NewSource made b the active source.
  EXPECT_EQ(SourceFiles::GetActiveCompileTarget(), &b);
  b.IsCode = 0;
  EXPECT_EQ(SourceFiles::GetActiveCompileTarget(), nullptr);
  // Targets of a project are found by the same lookup as open sources, so their ids have to come
  // from the same counter to stay distinct.
  ProjectTargets.push_back(std::make_unique<CompileTarget>());
  ProjectTargets.back()->ID = NextUniqueId();
  EXPECT_EQ(SourceFiles::FindCompileTargetById(ProjectTargets.back()->ID), ProjectTargets.back().get());
  // The fixture does not reset this global, so the test has to empty it.
  ProjectTargets.clear();
}

TEST_F(Flows, TabTitles) {
  start();
  SourceFile& s = *ActiveSource;
  EXPECT_EQ(files.GetSourceTabTitle(s), "<New>");
  host.edit(&s, "x");
  EXPECT_EQ(files.GetSourceTabTitle(s), "<New>*");
  files.SetSourceModified(-1);
  EXPECT_EQ(host.tabs, QStringList{"<New>*"});
  files.SetSourceModified(0);
  EXPECT_EQ(host.tabs, QStringList{"<New>"});
  EXPECT_FALSE(host.editors.at(s.EditorGadget).modified);
  // Form only has to be non-null: it changes the title of an unnamed source. Once there is a file
  // name, its last part is shown instead.
  int form = 0;
  s.Form = &form;
  EXPECT_EQ(files.GetSourceTabTitle(s), "<New Form>");
  s.FileName = "/x/f.twf";
  EXPECT_EQ(files.GetSourceTabTitle(s), "f.twf");
}

TEST_F(Flows, SwitchingTabsWraps) {
  start();
  SourceFile* a = ActiveSource;
  files.SwitchToNextSource(false);
  EXPECT_EQ(ActiveSource, a);  // one tab: nothing happens
  // The new source becomes the active one, so the next switch leaves b and goes to a.
  SourceFile* b = &files.NewSource("", false);
  files.SwitchToNextSource(false);
  EXPECT_EQ(ActiveSource, a);
  files.SwitchToNextSource(true);
  EXPECT_EQ(ActiveSource, b);
}

TEST_F(Flows, LoadErrorsAndOtherRoutes) {
  start();
  // Opening a FIFO for reading blocks until a writer appears, so the file's type has to be checked
  // first; otherwise this test would hang.
  ASSERT_EQ(::mkfifo((t / "fifo.tw").c_str(), 0600), 0);
  // A folder, a pipe, a device and a missing path all end in the same single message and the
  // result 0.
  for (const std::string& bad : {t.path(), t / "fifo.tw", std::string("/dev/null"), t / "missing.tw"}) {
    host.messages.clear();
    EXPECT_EQ(files.LoadSourceFile(QString::fromStdString(bad)), 0) << bad;
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Cannot load Source code!\r\n" + QString::fromStdString(bad));
    EXPECT_EQ(host.messages[0].flags, 16);
  }
  // A file above the limit is refused before it is read; one at the limit (in lines the
  // editor takes) opens.
  for (const std::uint64_t size : {kMaxSourceFileBytes + 1, kMaxSourceFileBytes}) {
    host.messages.clear();
    // One byte short of the wanted size; a break at every 1024th byte gives lines of 1023
    // characters, so that the size limit is tested and not the line bound.
    std::string lines(size - 1, 'a');
    for (std::size_t at = 1023; at < lines.size(); at += 1024) lines[at] = '\n';
    writeBytes(t / "huge.tw", lines);
    // Extends the file by the one byte that is left, which the system fills with zero. The file at
    // the limit still opens, so a single zero byte does not make it unreadable.
    ASSERT_EQ(::truncate((t / "huge.tw").c_str(), off_t(size)), 0);
    const bool refused = size > kMaxSourceFileBytes;
    EXPECT_EQ(files.LoadSourceFile(path("huge.tw")), refused ? 0 : 1);
    if (refused) {
      ASSERT_EQ(host.messages.size(), 1u);
      // The size is rounded up: one byte above 64 MB is shown as 65 MB, so the message does not
      // claim that 64 is more than 64.
      EXPECT_EQ(host.messages[0].text, "Cannot load Source code!\r\n" + path("huge.tw") +
                                           "\r\n(65 MB, more than the 64 MB the editor takes)");
      EXPECT_EQ(host.tabs, QStringList{"<New>"});
    } else {
      EXPECT_TRUE(host.messages.empty());
      // Closing the last source brings back an empty "<New>" tab, which the checks further down
      // expect.
      files.CloseSource(ActiveSource);
    }
  }
  writeBytes(t / "bin.txt", std::string(11, '\x01'));
  // The length is given because the bytes contain zeros. The literal is split because the 'a'
  // after "\xFE" would otherwise be read as another hex digit.
  writeBytes(t / "wide.txt", std::string("\xFF\xFE" "a\0", 4));
  EXPECT_EQ(files.LoadSourceFile(path("bin.txt")), 1);
  EXPECT_EQ(files.LoadSourceFile(path("wide.txt")), 1);
  // Neither file has a source extension and neither reads as plain text, so both go to the viewer.
  // The load still returns 1, and the start tab is left alone.
  EXPECT_EQ(host.viewer, (QStringList{path("bin.txt"), path("wide.txt")}));
  EXPECT_EQ(host.tabs, QStringList{"<New>"});
  // A wide IDE file is decoded and from then on a UTF-8 source with the mark.
  writeBytes(t / "w.tw", std::string("\xFF\xFE" "a\0\n\0b\0", 8));
  EXPECT_EQ(files.LoadSourceFile(path("w.tw")), 1);
  // The file has a bare LF, but the editor gets CR LF; the save below turns it back to LF.
  EXPECT_EQ(host.editors.at(ActiveSource->EditorGadget).text, "a\r\nb");
  EXPECT_EQ(host.editors.at(ActiveSource->EditorGadget).codePage, 65001);
  EXPECT_EQ(files.SaveActiveSource(), 1);
  // Seven bytes: three of the mark, then a, LF, b and the LF that separates the code from the
  // options block.
  EXPECT_EQ(readBytes(t / "w.tw").substr(0, 7), "\xEF\xBB\xBF" "a\nb\n");
  // An empty file keeps the new-source defaults: LF, UTF-8 with the mark.
  writeBytes(t / "empty.tw", "");
  EXPECT_EQ(files.LoadSourceFile(path("empty.tw")), 1);
  EXPECT_EQ(ActiveSource->NewLineType, 1);
  EXPECT_EQ(ActiveSource->Parser.Encoding, 1);
}

TEST_F(Flows, QuitAsksForTheLastTabFirstAndCancelKeepsBoth) {
  start();
  writeBytes(t / "a.tw", "a");
  writeBytes(t / "b.tw", "b");
  files.LoadSourceFile(path("a.tw"));
  files.LoadSourceFile(path("b.tw"));
  SourceFile* a = OpenSources[0].get();
  SourceFile* b = OpenSources[1].get();
  host.edit(a, "a2");
  host.edit(b, "b2");
  // The first tab is made active to show that the order of the questions goes by tab position,
  // from the last, and not by which tab is active.
  files.ChangeActiveSource(a);
  host.answers = {7, 2};  // No for b.tw, Cancel for a.tw
  EXPECT_EQ(files.CheckSourcesBeforeQuit(), 0);
  EXPECT_EQ(messageTexts(),
            (QStringList{"The file 'b.tw' has been modified.\r\nDo you want to save the changes?",
                         "The file 'a.tw' has been modified.\r\nDo you want to save the changes?"}));
  EXPECT_EQ(host.messages[0].flags, 35);
  // No for b.tw has not closed it: nothing is dropped before every question is answered, so a
  // later Cancel leaves both tabs and their texts.
  EXPECT_EQ(OpenSources.size(), 2u);
  EXPECT_EQ(ActiveSource, a);
  EXPECT_EQ(readBytes(t / "b.tw"), "b");
  // Yes to both: saved, and the reopen list is in reverse tab order.
  host.messages.clear();
  host.answers = {6, 6};
  EXPECT_EQ(files.CheckSourcesBeforeQuit(), 1);
  EXPECT_EQ(files.reopenList, (QStringList{path("b.tw"), path("a.tw")}));
  EXPECT_EQ(readBytes(t / "b.tw").substr(0, 5), "b2\r\n;");  // no break in the file: CR LF
  // Without AutoReload there is nothing to reopen at the next start, so the list left by the
  // previous call has to be emptied.
  settings.AutoReload = 0;
  EXPECT_EQ(files.CheckSourcesBeforeQuit(), 1);
  EXPECT_TRUE(files.reopenList.isEmpty());
}

// A line over the bound is refused before the editor gets the text, wherever it stands, in
// each encoding and on a reload; the file stays as it was. A line at the bound opens.
TEST_F(Flows, ALineOverTheBoundIsRefusedBeforeTheEditorGetsIt) {
  start();
  const std::string over(kMaxSourceLineBytes + 1, 'a'), at(kMaxSourceLineBytes, 'a');
  // Builds the expected message for a given line. The length it names is always that of over, one
  // byte above the bound.
  const auto refusal = [&](int line) {
    return "The file '" + path("long.tw") + "' is not opened: its line " + QString::number(line) + " holds " +
           QString::number(over.size()) + " bytes, more than the " + QString::number(kMaxSourceLineBytes) +
           " bytes the editor takes in one line.";
  };
  std::string wide = "\xFF\xFE";
  // Puts a zero after each ASCII byte, which makes UTF-16 little endian. The expected length stays
  // that of over, although the line takes twice as many bytes in the file, so the line is measured
  // after decoding.
  for (const char c : "x\r\n" + over) wide += std::string{c, '\0'};
  const struct {
    std::string bytes;
    int line;
  } cases[] = {{over, 1}, {"a\n" + over + "\nb\n", 2}, {"a\r\nb\r\n" + over, 3}, {"a\rb\r\r" + over + "\r", 4},
               {"\xEF\xBB\xBF" + over, 1}, {wide, 2}};
  for (const auto& c : cases) {
    host.messages.clear();
    writeBytes(t / "long.tw", c.bytes);
    EXPECT_EQ(files.LoadSourceFile(path("long.tw")), 0) << c.line;
    ASSERT_EQ(host.messages.size(), 1u) << c.line;
    EXPECT_EQ(host.messages[0].text, refusal(c.line));
    EXPECT_EQ(host.messages[0].flags, 16);
    EXPECT_EQ(host.tabs, QStringList{"<New>"});
    EXPECT_EQ(readBytes(t / "long.tw"), c.bytes);
  }
  // The line break is not part of the length, so a line of exactly the bound fits with CR LF, with
  // LF or at the end of the file.
  for (const std::string& fits : {at, "a\r\n" + at + "\r\n", at + "\n" + at}) {
    host.messages.clear();
    writeBytes(t / "long.tw", fits);
    ASSERT_EQ(files.LoadSourceFile(path("long.tw")), 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.tabs, QStringList{"long.tw"});
    // While the file is open, a further load of the same path would only activate its tab and
    // never read the next bytes.
    files.CloseSource(ActiveSource);
  }
  // A reload of a file that grew such a line keeps the editor's text.
  writeBytes(t / "long.tw", "a\n");
  ASSERT_EQ(files.LoadSourceFile(path("long.tw")), 1);
  const std::string before = host.editors.at(ActiveSource->EditorGadget).text;
  writeBytes(t / "long.tw", "a\n" + over);
  host.messages.clear();
  EXPECT_EQ(files.ReloadSourceFromFile(path("long.tw")), 0);
  EXPECT_EQ(host.editors.at(ActiveSource->EditorGadget).text, before);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, refusal(2));
}

TEST_F(Flows, AnEmptyNewSourceIsNotAsked) {
  start();
  // Modified, but without a name and without text: there is nothing to lose, so the caller may go
  // on (1) and nobody is asked.
  host.editors.at(ActiveSource->EditorGadget).modified = true;
  // Null means the active source.
  EXPECT_EQ(files.AskSaveModifiedSource(nullptr), 1);
  EXPECT_TRUE(host.messages.empty());
  host.edit(ActiveSource, "x");
  host.answers = {2};
  // -1 tells the caller to stop, unlike 1, which lets it go on.
  EXPECT_EQ(files.AskSaveModifiedSource(nullptr), -1);
  EXPECT_EQ(messageTexts(), QStringList{"This new source has been modified.\r\nDo you want to save the changes?"});
}

TEST_F(Flows, SaveAsAddsTheExtensionOfThePattern) {
  start();
  host.edit(ActiveSource, "x");
  // The pattern decides the extension added to a name without one: 1 gives ".tw", 2 ".twi" and 4
  // ".twf", while 5 adds nothing and turns the source into plain text.
  host.requesterAnswers = {{path("x"), 1}};
  EXPECT_EQ(files.SaveSourceAs(), 1);
  EXPECT_EQ(ActiveSource->FileName, path("x.tw"));
  EXPECT_EQ(host.tabs, QStringList{"x.tw"});
  EXPECT_EQ(settings.LastFilePattern, 1);
  host.requesterAnswers = {{path("y"), 5}};
  EXPECT_EQ(files.SaveSourceAs(), 1);
  EXPECT_EQ(ActiveSource->FileName, path("y"));
  EXPECT_EQ(ActiveSource->IsCode, 0);
  EXPECT_EQ(readBytes(t / "y"), "\xEF\xBB\xBFx");  // plain text: no block
  host.requesterAnswers = {{path("z"), 2}, {path("f"), 4}};
  files.SaveSourceAs();
  files.SaveSourceAs();
  EXPECT_EQ(ActiveSource->FileName, path("f.twf"));
  EXPECT_TRUE(::access((t / "z.twi").c_str(), F_OK) == 0);
  // Both queued names are used up, so the requester returns an empty name, which counts as cancel.
  EXPECT_EQ(files.SaveSourceAs(), -1);  // cancelled
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(Flows, SaveAsOntoAnOpenFileClosesItWithoutASecondQuestion) {
  start();
  writeBytes(t / "b.tw", "old");
  files.LoadSourceFile(path("b.tw"));
  SourceFile& n = files.NewSource("", false);
  host.edit(&n, "new");
  host.requesterAnswers = {{path("b.tw"), 1}};
  host.answers = {6};
  // Yes to closing the open tab already covers the overwriting. A second question would be
  // answered by the default, but it would show in the list of messages below.
  EXPECT_EQ(files.SaveSourceAs(), 1);
  EXPECT_EQ(messageTexts(),
            QStringList{"This file is already open in the editor!\r\nDo you want to close it and overwrite it?"});
  EXPECT_EQ(host.messages[0].flags, 52);
  EXPECT_EQ(host.tabs, QStringList{"b.tw"});
  // The saved source survives and takes over the name; the one closed is the tab that held b.tw
  // before.
  EXPECT_EQ(ActiveSource, &n);
  EXPECT_EQ(readBytes(t / "b.tw").substr(0, 7), "\xEF\xBB\xBFnew\n");  // a new source: UTF-8, LF
  // No: asked again; an existing file that is not open asks to overwrite.
  writeBytes(t / "c.tw", "c");
  host.messages.clear();
  // After No for c.tw the requester opens again and yields d.tw, which does not exist and so needs
  // no question.
  host.requesterAnswers = {{path("c.tw"), 1}, {path("d.tw"), 1}};
  host.answers = {7};
  EXPECT_EQ(files.SaveSourceAs(), 1);
  EXPECT_EQ(messageTexts(), QStringList{"The file you specified already exists!\r\nDo you want to overwrite it?"});
  EXPECT_EQ(readBytes(t / "c.tw"), "c");
  EXPECT_EQ(ActiveSource->FileName, path("d.tw"));
}

TEST_F(Flows, ClosingTheLastSourceLeavesANewOne) {
  start();
  writeBytes(t / "a.tw", "a");
  files.LoadSourceFile(path("a.tw"));
  const int closedId = ActiveSource->ID;
  // Drops the events of the start and the load, so that only those of the close are compared.
  host.history.clear();
  files.CloseSource(nullptr);
  EXPECT_EQ(host.tabs, QStringList{"<New>"});
  ASSERT_EQ(OpenSources.size(), 1u);
  EXPECT_EQ(ActiveSource, OpenSources[0].get());
  EXPECT_EQ(host.shown, ActiveSource);
  EXPECT_EQ(host.editors.size(), 1u);
  // The close (kind 2) is recorded before the replacement source is created (kind 0).
  EXPECT_EQ(host.history, (std::vector<std::pair<int, int>>{{closedId, 2}, {ActiveSource->ID, 0}}));
}

TEST_F(Flows, ClosingTheActiveTabActivatesTheOneBefore) {
  start();
  SourceFile* a = ActiveSource;
  SourceFile* b = &files.NewSource("", false);
  SourceFile* c = &files.NewSource("", false);
  files.ChangeActiveSource(b);
  files.CloseSource(c);  // not active: the active one stays
  EXPECT_EQ(ActiveSource, b);
  // b is at index 1, so a at index 0 takes over.
  files.CloseSource(nullptr);
  EXPECT_EQ(ActiveSource, a);
  EXPECT_EQ(OpenSources.size(), 1u);
}

TEST_F(Flows, SaveFailureKeepsNameAndModifiedState) {
  start();
  writeBytes(t / "a.tw", "old");
  files.LoadSourceFile(path("a.tw"));
  host.edit(ActiveSource, "new");
  // Puts the "*" on the tab before the failing save, so that the check below can tell whether the
  // save removed it.
  files.SetSourceModified(-1);
  const QString target = path("missing/b.tw");
  EXPECT_EQ(files.SaveSourceFile(target), 0);
  // The system's error text follows the path. Name, title and the old file all stay as they were,
  // so the user can try again elsewhere.
  EXPECT_EQ(messageTexts(), QStringList{"Cannot save Source code!\r\n" + target + ": No such file or directory"});
  EXPECT_EQ(host.messages[0].flags, 16);
  EXPECT_EQ(ActiveSource->FileName, path("a.tw"));
  EXPECT_EQ(host.tabs, QStringList{"a.tw*"});
  EXPECT_EQ(readBytes(t / "a.tw"), "old");
}

TEST_F(Flows, SideFilesOnCloseAndTheirErrors) {
  // In this mode the options go into a ".cfg" next to the source, and the source itself is written
  // without a block.
  settings.SaveSettingsMode = 1;
  start();
  writeBytes(t / "a.tw", "Debug 1\nDebug 2");
  files.LoadSourceFile(path("a.tw"));
  // Moves only the caret. The text stays unmodified, yet the options have changed, so the ".cfg"
  // is written without touching the source.
  host.editors.at(ActiveSource->EditorGadget).line = 2;
  // Closing an unmodified named source writes its ".cfg".
  EXPECT_EQ(files.AskSaveModifiedSource(nullptr), 1);
  // The lines are those of the block without the leading "; ", as this file is not source code.
  EXPECT_EQ(readBytes(t / "a.tw.cfg").substr(0, 53), "IDE Options = Tarnwick 4.00 (Linux - x64)\r\nCursorPosi");
  EXPECT_EQ(readBytes(t / "a.tw"), "Debug 1\nDebug 2");
  // A ".cfg" that cannot be written is reported on the user's save; the source is saved.
  ASSERT_EQ(::unlink((t / "a.tw.cfg").c_str()), 0);
  // A folder in the place of the ".cfg" makes the write fail for any user, root included, which
  // removed permissions would not.
  ASSERT_EQ(::mkdir((t / "a.tw.cfg").c_str(), 0755), 0);
  host.edit(ActiveSource, "Debug 3");
  EXPECT_EQ(files.SaveActiveSource(), 1);
  EXPECT_EQ(messageTexts(), QStringList{"Cannot save the configuration file:\r\n" + path("a.tw.cfg") + ": Is a directory"});
  EXPECT_EQ(readBytes(t / "a.tw"), "Debug 3");
  EXPECT_EQ(host.tabs, QStringList{"a.tw"});
}

TEST_F(Flows, CopyForTheCompilerLeavesTheSourceAlone) {
  start();
  host.edit(ActiveSource, "Debug 1\r\n");
  // Type 1 is LF, which a normal save would write.
  ActiveSource->NewLineType = 1;
  EXPECT_EQ(files.SaveSourceCopy(path("copy.tw")), 1);
  const std::string start = "\xEF\xBB\xBF" "Debug 1\r\n\r\n; IDE Options = Tarnwick";
  // The copy keeps the editor's CR LF although the source's type is LF. Its text already ends with
  // a break and another one is added before the block, hence the empty line.
  EXPECT_EQ(readBytes(t / "copy.tw").substr(0, start.size()), start);
  EXPECT_TRUE(ActiveSource->FileName.isEmpty());
  EXPECT_TRUE(files.IsSourceModified(*ActiveSource));
  // A failed copy is reported only by the result 0; no message is shown.
  EXPECT_EQ(files.SaveSourceCopy(path("missing/copy.tw")), 0);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(Flows, SaveAllSavesTheModifiedOnes) {
  start();
  writeBytes(t / "a.tw", "a");
  writeBytes(t / "b.tw", "b");
  files.LoadSourceFile(path("a.tw"));
  files.LoadSourceFile(path("b.tw"));
  host.edit(OpenSources[0].get(), "a2");
  files.SaveAllSources();
  EXPECT_EQ(readBytes(t / "a.tw").substr(0, 4), "a2\r\n");
  EXPECT_EQ(readBytes(t / "b.tw"), "b");
  // The first source was saved while the second was active, and the active tab has not changed.
  EXPECT_EQ(ActiveSource, OpenSources[1].get());
  EXPECT_FALSE(files.IsSourceModified(*OpenSources[0]));
}

// Adds the text of the caret's line and a column that the test can set.
class FakeLineHost : public FakeHost {
 public:
  std::string line;
  int column = 1;
  QString CaretLineText(SourceFile&) override { return QString::fromUtf8(line); }
  void UpdateCaretFields(SourceFile& s) override {
    // The base sets every column to 1, so it has to run before the character column is replaced.
    FakeHost::UpdateCaretFields(s);
    s.CurrentColumnChars = column;
  }
};

TEST_F(Flows, IncludeFileAtTheCaret) {
  // The fixture's host has no line text, so this test makes its own pair; both still work on the
  // same global list of sources.
  FakeLineHost lineHost;
  SourceFiles f(lineHost, settings);
  f.NewSource("", true);
  writeBytes(t / "main.tw", "x");
  f.LoadSourceFile(path("main.tw"));
  ASSERT_TRUE(os::createFolderChain(t / "inc"));
  writeBytes(t / "inc/\xC3\xA9.twi", "y");
  // The caret inside the keyword, after a character that takes two UTF-16 units.
  lineHost.line = "\xF0\x9F\x98\x80 XIncludeFile  \"inc/\xC3\xA9.twi\" ; c";
  // Counted in characters from 1, the emoji is 1, the space 2 and the 'X' 3, so 7 is the 'l' of
  // XIncludeFile.
  lineHost.column = 7;
  f.OpenIncludeFileAtCursor();
  EXPECT_EQ(ActiveSource->FileName, path("inc/\xC3\xA9.twi"));
  // Back to main.tw: the names in the lines below are relative to its folder, not to the included
  // file's.
  f.ChangeActiveSource(OpenSources[0].get());
  // The closing quote is missing, so the name runs to the end of the line. A binary include goes
  // to the viewer and opens no tab.
  lineHost.line = "IncludeBinary \"inc/\xC3\xA9.twi";
  lineHost.column = 1;
  f.OpenIncludeFileAtCursor();
  EXPECT_EQ(lineHost.viewer, QStringList{path("inc/\xC3\xA9.twi")});
  lineHost.line = "IncludeFile \"none.twi\"";
  f.OpenIncludeFileAtCursor();
  // Only main.tw and the included file: a name that leads to no file opens nothing.
  EXPECT_EQ(OpenSources.size(), 2u);
}

// The order of the sources follows the tab bar's moves, and the project information tab
// stays first: a tab dropped before it lands after it, and the page itself does not move.
TEST_F(Flows, MovesKeepTheProjectInformationTabFirst) {
  start();
  SourceFile* info = ActiveSource;
  ProjectInfoSource = info;
  host.tabs = {"Project", "a", "b", "c"};
  for (const char* name : {"a", "b", "c"}) files.NewSource(name, false);
  // NewSource has added its own tabs to the bar, so the bar is set again to match the four
  // sources.
  host.tabs = {"Project", "a", "b", "c"};
  auto order = [] {
    QStringList names;
    for (auto& s : OpenSources) names << (s.get() == ProjectInfoSource ? "Project" : s->FileName);
    return names.join(' ');
  };
  // The bar has already moved its tab when MoveActiveSource is told the new position, so the
  // sources follow it and the bar is corrected only where needed. With b dropped at 0 the bar
  // shows "b Project a c"; b is then moved to 1, giving "Project b a c". The project tab dropped
  // at 2 goes back to 0.
  const struct {
    const char* name;
    int active, barAfter;  // the dragged one and where the bar put it
    QStringList barOrder;  // the bar after its own move
    const char* order;     // the sources and the tabs afterwards
    int selected;
  } cases[] = {
      {"right", 1, 3, {"Project", "b", "c", "a"}, "Project b c a", 3},
      {"left", 3, 1, {"Project", "c", "a", "b"}, "Project c a b", 1},
      {"beforeTheProject", 2, 0, {"b", "Project", "a", "c"}, "Project b a c", 1},
      {"theProjectItself", 0, 2, {"a", "b", "Project", "c"}, "Project a b c", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to Project a b c, then the bar's drag.
    std::stable_sort(OpenSources.begin(), OpenSources.end(), [](auto& x, auto& y) {
      // The project source sorts as an empty name and so comes first; the others follow by name,
      // which restores a, b, c for every case.
      return (x.get() == ProjectInfoSource ? QString() : x->FileName) < (y.get() == ProjectInfoSource ? QString() : y->FileName);
    });
    ActiveSource = OpenSources[std::size_t(c.active)].get();
    host.tabs = c.barOrder;
    files.MoveActiveSource(c.barAfter);
    EXPECT_EQ(order().toStdString(), c.order);
    EXPECT_EQ(host.tabs.join(' ').toStdString(), c.order);
    EXPECT_EQ(host.selectedTab, c.selected);
    // The selected tab and the active source have to share one index, or the bar would highlight
    // another source than the one shown.
    EXPECT_EQ(SourceIndex(ActiveSource), c.selected);
  }
  // It points into OpenSources, which TearDown clears.
  ProjectInfoSource = nullptr;
}

// The session's end keeps every modified text, named or new; the next start offers each.
class RecoveryFlows : public Flows {
 protected:
  QString folder() { return path("recovery/"); }
  // A named source typed into, an untouched one, a new one typed into and an empty new one.
  void openFour() {
    writeBytes(t / "a.tw", "Debug 1\n");
    writeBytes(t / "b.tw", "Debug 2\n");
    start();
    ASSERT_EQ(files.LoadSourceFile(path("a.tw")), 1);
    host.edit(ActiveSource, "Debug 1 typed");
    ASSERT_EQ(files.LoadSourceFile(path("b.tw")), 1);
    files.NewSource("", false);
    host.edit(ActiveSource, "Debug 3 new");
    files.NewSource("", false);
    // Sets the modified flag on a source without text, which must not produce a copy.
    host.edit(ActiveSource, "");
  }
  // Closes everything, as the end of the process does.
  void endProcess() {
    OpenSources.clear();
    ActiveSource = nullptr;
    host.tabs.clear();
    host.editors.clear();
    host.messages.clear();
  }
  std::string textOf(const QString& fileName) {
    SourceFile* s = fileName.isEmpty() ? ActiveSource : files.FindSourceByFileName(fileName);
    return s ? host.editors.at(s->EditorGadget).text : "<none>";
  }
};

TEST_F(RecoveryFlows, KeepsOnlyModifiedTextsAndNeverWritesTheSources) {
  openFour();
  // Four sources are open, but b.tw is unmodified and the last one is empty, which leaves two
  // copies, in the order of the tabs.
  EXPECT_EQ(files.KeepRecoveryCopies(folder()), 2);
  EXPECT_TRUE(host.messages.empty());  // nobody is asked
  EXPECT_EQ(readBytes(t / "a.tw"), "Debug 1\n");
  const std::vector<RecoveryCopy> copies = ReadRecoveryCopies(folder());
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].fileName, path("a.tw"));
  EXPECT_EQ(copies[0].text, "Debug 1 typed");
  // An empty name marks the copy of a source that was never saved.
  EXPECT_TRUE(copies[1].fileName.isEmpty());
  EXPECT_EQ(copies[1].text, "Debug 3 new");
}

TEST_F(RecoveryFlows, YesOpensEachTextModifiedAtItsOwnPath) {
  openFour();
  files.KeepRecoveryCopies(folder());
  endProcess();
  start();
  // The second argument, empty here, is asked whether the question has been withdrawn. No answers
  // are queued, so each question gets Yes.
  files.OfferRecoveryCopies(folder(), {});
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[0].flags, 36);
  EXPECT_TRUE(host.messages[0].text.startsWith("A copy of '" + path("a.tw") + "' was kept when the session ended on "))
      << host.messages[0].text.toStdString();
  EXPECT_FALSE(host.messages[0].text.contains("changed on disk"));
  EXPECT_TRUE(host.messages[1].text.startsWith("A copy of a new source was kept")) << host.messages[1].text.toStdString();
  EXPECT_TRUE(host.messages[1].text.endsWith("\r\nDo you want to open the kept text? No deletes the copy."));
  EXPECT_EQ(textOf(path("a.tw")), "Debug 1 typed");
  EXPECT_TRUE(files.IsSourceModified(*files.FindSourceByFileName(path("a.tw"))));
  EXPECT_EQ(ActiveSource->FileName, QString());
  EXPECT_EQ(textOf({}), "Debug 3 new");
  EXPECT_TRUE(files.IsSourceModified(*ActiveSource));
  // The empty start tab took the named file, then the new source's text.
  EXPECT_EQ(host.tabs, (QStringList{"a.tw*", "<New>*"}));
  // Yes puts the kept text only into the editor, marked as modified; the file changes when the
  // user saves.
  EXPECT_EQ(readBytes(t / "a.tw"), "Debug 1\n");
  EXPECT_TRUE(ReadRecoveryCopies(folder()).empty());
}

TEST_F(RecoveryFlows, ANewSourcesTextTakesTheEmptyStartTab) {
  start();
  host.edit(ActiveSource, "Debug 3 new");
  files.NewSource("", false);
  host.edit(ActiveSource, "Debug 4 new");
  files.KeepRecoveryCopies(folder());
  endProcess();
  start();
  files.OfferRecoveryCopies(folder(), {});
  // Two tabs and not three: the first text took the empty start tab and only the second needed a
  // new one.
  EXPECT_EQ(host.tabs, (QStringList{"<New>*", "<New>*"}));
  EXPECT_EQ(textOf({}), "Debug 4 new");
  EXPECT_EQ(host.editors.at(OpenSources[0]->EditorGadget).text, "Debug 3 new");
}

TEST_F(RecoveryFlows, NoDeletesTheCopyAndAWithdrawnQuestionKeepsIt) {
  openFour();
  files.KeepRecoveryCopies(folder());
  endProcess();
  start();
  // The session ends again while the first question is open: its answer (No) means nothing.
  host.answers = {7};
  // Returning true withdraws the question: the answer is ignored, the second copy is not offered
  // and both stay for the next start.
  files.OfferRecoveryCopies(folder(), [] { return true; });
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(ReadRecoveryCopies(folder()).size(), 2u);
  host.messages.clear();
  host.answers = {7, 7};
  files.OfferRecoveryCopies(folder(), [] { return false; });
  EXPECT_EQ(host.messages.size(), 2u);
  EXPECT_TRUE(ReadRecoveryCopies(folder()).empty());
  EXPECT_EQ(host.tabs, QStringList{"<New>"});
  EXPECT_EQ(readBytes(t / "a.tw"), "Debug 1\n");
}

// Changed on disk since it was kept (or deleted): the question says so, and Yes still opens
// the kept text, at the file's path.
TEST_F(RecoveryFlows, AFileChangedOrDeletedOnDiskIsSaid) {
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted" : "changed");
    writeBytes(t / "a.tw", "Debug 1\n");
    start();
    ASSERT_EQ(files.LoadSourceFile(path("a.tw")), 1);
    host.edit(ActiveSource, "Debug 1 typed");
    files.KeepRecoveryCopies(folder());
    endProcess();
    if (deleted) os::deleteFile(t / "a.tw");
    else writeBytes(t / "a.tw", "Debug 9\n");
    start();
    files.OfferRecoveryCopies(folder(), {});
    ASSERT_EQ(host.messages.size(), 1u);
    // The message sits between the kept text's origin and the question, and reads the same for a
    // deleted file as for a changed one.
    EXPECT_TRUE(host.messages[0].text.contains("\r\nThe file has changed on disk since then.\r\n"))
        << host.messages[0].text.toStdString();
    EXPECT_EQ(ActiveSource->FileName, path("a.tw"));
    EXPECT_EQ(textOf(path("a.tw")), "Debug 1 typed");
    EXPECT_TRUE(files.IsSourceModified(*ActiveSource));
    // Opening the kept text does not create a deleted file again; it exists only in the editor
    // until it is saved.
    EXPECT_EQ(os::pathExists(t / "a.tw"), !deleted);
    // Yes has already removed the copy, so the second round finds one copy in the folder, its own.
    endProcess();
  }
}

}  // namespace
}  // namespace tw::ide

namespace tw::ide {
namespace {

// Form files go through the version check before they open as sources.
class FormHost : public FakeHost {
 public:
  // The tests rely on two cases: with 7 an old form asks, with 0 it opens without a question.
  int versionWarnings = 7;
  QStringList recent;
  FormFileOpening OpenFormFile(const QString& file) override {
    // Passes itself as the host, so the question lands in messages and takes its answer from the
    // queue like any other.
    return CheckFormFileBeforeOpening(*this, file, versionWarnings);
  }
  void AddRecentFile(const QString& file) override { recent << file; }
};

// Repeats the reset of the globals because its host has another type than the one in Flows. No
// start tab is created, so the tab count shows directly whether a file was opened.
class FormFlows : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenSources.clear();
    ActiveSource = nullptr;
    ProjectInfoSource = nullptr;
  }
  void TearDown() override {
    OpenSources.clear();
    ActiveSource = nullptr;
  }
  TempFolder t;
  FormHost host;
  FileSettings settings;
  SourceFiles files{host, settings};
};

TEST_F(FormFlows, AnOldFormAsksAndOpensAsASourceOnlyAfterYes) {
  // The extension decides, in either case of its letters: "old.tw" holds the same header but opens
  // without a question, and its queued No stays unused.
  const struct {
    const char* file;
    int answer;
    int result;
    bool asked, opened;
  } cases[] = {
      {"old.twf", 6, 1, true, true}, {"old.TWF", 6, 1, true, true}, {"old.qvf", 6, 1, true, true},
      {"old.twf", 7, 0, true, false}, {"old.qvf", 7, 0, true, false}, {"old.tw", 7, 1, false, true},
  };
  for (const auto& c : cases) {
    // The framework runs SetUp and TearDown once for the whole test, so each row calls them itself
    // to begin with no open sources.
    SetUp();
    // Assigned in place, because files was constructed on this very object. It clears the tabs,
    // messages, answers and recent files of the previous row.
    host = FormHost{};
    writeBytes(t / c.file, "; Form Designer for Quorvel - 6.10\r\n");
    host.answers = {c.answer};
    const QString path = QString::fromStdString(t / c.file);
    EXPECT_EQ(files.LoadSourceFile(path, true, true), c.result) << c.file << " " << c.answer;
    EXPECT_EQ(host.messages.size(), c.asked ? 1u : 0u) << c.file;
    if (c.asked) {
      EXPECT_EQ(host.messages[0].flags, 52);
      // The version is taken from the header line of the form file.
      EXPECT_TRUE(host.messages[0].text.contains("(6.10)"));
      EXPECT_TRUE(host.messages[0].text.endsWith("Do you want to continue?"));
    }
    EXPECT_EQ(host.tabs.size(), c.opened ? 1 : 0) << c.file;
    EXPECT_EQ(host.recent.size(), c.opened ? 1 : 0) << c.file;
    TearDown();
  }
}

TEST_F(FormFlows, TheWarningsPreferenceDecidesWhetherToAsk) {
  writeBytes(t / "old.twf", "; Form Designer for Quorvel - 6.10\r\n");
  // The same old form as above, but the preference suppresses the question and the load goes ahead
  // as if it had been answered with Yes.
  host.versionWarnings = 0;
  EXPECT_EQ(files.LoadSourceFile(QString::fromStdString(t / "old.twf"), true, true), 1);
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace tw::ide
