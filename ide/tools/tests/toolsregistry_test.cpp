// The tool records, their operation tables and the panel's tools from the preferences.
#include "toolsregistry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "preferences.h"
#include "startuptables.h"

namespace tw::ide {
namespace {

// Routes the load and save of each tool's own settings to the registry. The lambdas hold the
// registry by reference, so the environment must not outlive it.
PreferencesEnvironment environmentOf(ToolsRegistry& registry) {
  PreferencesEnvironment env;
  env.tools = RegisteredPanelTools();
  env.fingerprint = [](const QString&) { return QString(); };
  env.queryCompilerVersion = [](const QString&, CompilerInfo&) { return false; };
  env.preferenceLoad = [&registry](int tool, const PreferenceFile& file) { registry.PreferenceLoad(tool, file); };
  env.preferenceSave = [&registry](int tool, PreferenceFile& file) { registry.PreferenceSave(tool, file); };
  return env;
}

}  // namespace
}  // namespace tw::ide

// The test framework finds PrintTo by the namespace of the printed type, so it has to stand beside
// Qt's types and not in tw::ide. This is why the namespaces are closed above and opened again
// below.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << "{" << list.join(", ").toStdString() << "}"; }
QT_END_NAMESPACE

namespace tw::ide {
namespace {

// Turns record pointers into their keys, so that a failed comparison shows names in order instead
// of addresses.
QStringList keys(const std::vector<ToolsPanelTool*>& list) {
  QStringList out;
  for (const ToolsPanelTool* t : list) out << t->ToolKey;
  return out;
}

// Works on the registry alone, with no window. The records are registered before any text is read,
// as loading already calls into them.
class ToolsRegistryTest : public testing::Test {
 protected:
  void SetUp() override { registry_.RegisterTools(); }
  // Reads a preference file's text into the record and the registry.
  Preferences read(const QByteArray& text) {
    // The parsed file stays in file_, because the save tests hand it to SavePreferences() again.
    file_.parse(text);
    Preferences p;
    LoadPreferences(file_, p, environmentOf(registry_));
    // Without the key the value is -1 and the default tools are asked for; a stored 0 is an answer
    // of its own and means none.
    registry_.TakePreferences(p, file_.intValue("ToolsPanel", "ActiveTools", -1) < 0);
    return p;
  }
  ToolsRegistry registry_;
  PreferenceFile file_;
};

// Records stand in the order of the table's rows, so row i can be compared with record i and with
// its Index.
TEST_F(ToolsRegistryTest, EveryRecordHasTheSlotsItsRowNames) {
  const auto rows = RegisteredToolTable();
  ASSERT_EQ(registry_.tools().size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ToolsPanelTool& t = *registry_.tools()[i];
    EXPECT_EQ(t.ToolKey, rows[i].toolKey);
    // Turns the filled slots back into bits and compares them all, so one slot too many fails as
    // well as one too few.
    EXPECT_EQ(PresentSlots(*t.Functions), rows[i].operations) << rows[i].toolKey;
    // The gates agree with the slots they open.
    EXPECT_EQ(t.NeedDestroy != 0, t.Functions->Destroy != nullptr) << rows[i].toolKey;
    // Unlike the Destroy check above, this one and the next go one way only: the flag requires the
    // slots, but the slots may be there without the flag.
    if (t.NeedConfiguration) EXPECT_TRUE(t.Functions->PreferenceCreate && t.Functions->PreferenceChanged) << rows[i].toolKey;
    if (t.NeedPreferences) EXPECT_TRUE(t.Functions->PreferenceLoad && t.Functions->PreferenceSave) << rows[i].toolKey;
    EXPECT_EQ(t.ToolWindow, -1);
    EXPECT_EQ(t.Index, int(i));
  }
  EXPECT_EQ(registry_.find("ColorPicker")->MinHeight, 480);
  EXPECT_EQ(registry_.find("Templates")->MinWidth, 220);
}

// The lookup by key respects case, whereas tool names in the preferences are matched in any case.
TEST_F(ToolsRegistryTest, KeysAreFoundExactly) {
  EXPECT_NE(registry_.find("WebView"), nullptr);
  EXPECT_EQ(registry_.find("webview"), nullptr);
  EXPECT_EQ(registry_.find("Form"), nullptr);
  EXPECT_EQ(registry_.find(""), nullptr);
}

TEST_F(ToolsRegistryTest, TitlesComeFromTheCatalog) {
  EXPECT_EQ(ToolTitle(*registry_.find("ProcedureBrowser")), "Procedures");
  EXPECT_EQ(ToolLongName(*registry_.find("Issues")), "Issue Browser");
  EXPECT_EQ(ToolTitle(*registry_.find("AsciiTable")), "Character Table");
  // A copy, so that the flag set below doesn't change the registry's own record.
  ToolsPanelTool literal = *registry_.find("Issues");
  literal.NameIsLiteral = 1;
  // With the flag set the name is returned as it stands. Without it the same name goes through the
  // catalog.
  EXPECT_EQ(ToolTitle(literal), "IssuesShort");
}

TEST_F(ToolsRegistryTest, NoActiveToolsGivesTheDefaultPanelAndSortsTheToolList) {
  read("");
  EXPECT_EQ(keys(registry_.PanelToolList), QStringList({"ProcedureBrowser", "ProjectPanel", "Explorer", "WebView"}));
  // The tools outside the panel come first in registration order, and the panel's follow in tab
  // order. Templates, last of the ten records, is therefore sixth here.
  EXPECT_EQ(keys(registry_.ToolList),
            QStringList({"AsciiTable", "ColorPicker", "VariableViewer", "HelpTool", "Issues", "Templates",
                         "ProcedureBrowser", "ProjectPanel", "Explorer", "WebView"}));
  // The records themselves keep registration order: the file's metrics keys follow it.
  EXPECT_EQ(registry_.tools()[0]->ToolKey, "AsciiTable");
  EXPECT_EQ(registry_.tools()[9]->ToolKey, "Templates");
}

TEST_F(ToolsRegistryTest, NamedToolsKeepTheirOrderAndTheToolListItsOwn) {
  struct Case {
    const char* text;
    QStringList panel;
  };
  // ActiveTools limits how many Tool_n entries are read, so with 1 a second entry is ignored.
  // Unknown names are dropped, repeated ones count once, and an ActiveTools in another group has
  // no effect.
  const Case cases[] = {
      {"[ToolsPanel]\nActiveTools = 0\n", {}},
      {"[ToolsPanel]\nActiveTools = 3\nTool_1 = issues\nTool_2 = Issues\nTool_3 = AsciiTable\n", {"Issues", "AsciiTable"}},
      {"[ToolsPanel]\nActiveTools = 2\nTool_1 = Nothing\nTool_2 = WEBVIEW\n", {"WebView"}},
      {"[ToolsPanel]\nActiveTools = 1\nTool_1 = Explorer\nTool_2 = WebView\n", {"Explorer"}},
      {"[ToolsPanel]\nActiveTools = 0\nTool_1 = WebView\n", {}},
      {"[ToolsPanel]\nActiveTools = 2\nTool_1 = Explorer\nTool_2 = webview\n", {"Explorer", "WebView"}},
      {"[ToolsPanel]\nActiveTools = 1\nTool_1 = ProjectPanel\n[Other]\nActiveTools = 0\n", {"ProjectPanel"}},
  };
  for (const Case& c : cases) {
    // Each case starts from new records, so that neither the list nor the order of the case before
    // can show through.
    registry_.RegisterTools();
    read(c.text);
    EXPECT_EQ(keys(registry_.PanelToolList), c.panel) << c.text;
    // When the file gives ActiveTools, even as 0, the tool list is not sorted around the panel,
    // and the first and last records keep their ends.
    EXPECT_EQ(registry_.ToolList.front()->ToolKey, "AsciiTable") << c.text;
    EXPECT_EQ(registry_.ToolList.back()->ToolKey, "Templates") << c.text;
  }
}

// The built tools' own groups follow the metrics, in registration order, and a second save
// writes the same bytes.
TEST_F(ToolsRegistryTest, TheToolsGroupsFollowTheMetricsAndSaveTheSameTwice) {
  Preferences p = read("");
  // The file that was read goes into the save as well, as it does when the program writes its
  // preferences back.
  const QByteArray once = SavePreferences(p, environmentOf(registry_), &file_).serialize();
  const QList<qsizetype> at = {once.indexOf("[ToolsPanelMetrics]"), once.indexOf("[AsciiTable]"),
                               once.indexOf("[ProcedureBrowser]"), once.indexOf("[VariableViewer]"),
                               once.indexOf("[FileViewer]")};
  // A group that isn't found gives -1, which could still pass as sorted at the front, so presence
  // is checked before order.
  for (qsizetype i = 0; i < at.size(); ++i) EXPECT_GE(at[i], 0) << i;
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << once.toStdString();
  PreferenceFile again;
  again.parse(once);
  Preferences q;
  LoadPreferences(again, q, environmentOf(registry_));
  // Loads the saved bytes into an empty record and saves that, so a value lost or reformatted on
  // the way shows as a difference.
  EXPECT_EQ(SavePreferences(q, environmentOf(registry_), &again).serialize(), once);
}

TEST_F(ToolsRegistryTest, WindowFieldsGoThroughTheRecord) {
  read("[ToolsPanelMetrics]\nColorPicker_X = 40\nColorPicker_Y = 50\nColorPicker_Width = 100\n"
       "ColorPicker_Height = 120\nColorPicker_Top = 1\n");
  ToolsPanelTool& picker = *registry_.find("ColorPicker");
  EXPECT_EQ(picker.WindowX, 40);
  EXPECT_EQ(picker.WindowY, 50);
  // Kept at 100 as the file says, although the picker's minimum is larger: the size is raised when
  // a window opens, not when it is read.
  EXPECT_EQ(picker.WindowWidth, 100);
  EXPECT_EQ(picker.WindowHeight, 120);
  EXPECT_EQ(picker.StayOnTop, 1);
  EXPECT_EQ(registry_.find("Issues")->WindowWidth, 250);
  picker.WindowX = 7;
  registry_.PanelToolList = {registry_.find("Issues")};
  // Takes registration indices. 99 and -1 match no record and are skipped, while the rest keep the
  // given order, so four numbers give two tools.
  registry_.ConfigurePanelTools({registry_.find("Templates")->Index, 99, -1, registry_.find("Issues")->Index});
  EXPECT_EQ(keys(registry_.ConfiguredPanelTools), QStringList({"Templates", "Issues"}));
  Preferences out;
  registry_.GivePreferences(out);
  // The changed 7 replaces the 40 that was read, and the other fields pass through untouched as x,
  // y, width, height and stay on top.
  EXPECT_EQ(out.ToolWindows[std::size_t(picker.Index)], (ToolMetrics{7, 50, 100, 120, 1}));
  // The saved list comes from PanelToolList; the Templates entry configured above isn't part of it
  // yet.
  EXPECT_EQ(out.ActiveTools, std::vector<int>({registry_.find("Issues")->Index}));
}

// A tool's own table, recording what the frame called.
QStringList gCalls;
// What the recorded PreferenceChanged slot returns, so a test decides whether the tool reports
// unsaved changes.
int gChanged = 0;
// Fills every slot, which fits the variable viewer's row. Each lambda logs with the comma operator
// and then returns the value after it.
ToolFunctions recordingTable() {
  ToolFunctions f;
  f.Create = [](ToolsPanelTool& t) { return gCalls << "Create " + t.ToolKey, 0; };
  f.Destroy = [](ToolsPanelTool& t) { return gCalls << "Destroy " + t.ToolKey, 0; };
  f.Resize = [](ToolsPanelTool& t, int w, int h) { return gCalls << QString("Resize %1 %2").arg(w).arg(h), 0; };
  f.Events = [](ToolsPanelTool& t, int g) { return gCalls << QString("Events %1").arg(g), 0; };
  f.PreferenceLoad = [](ToolsPanelTool& t, const PreferenceFile& file) {
    // Logs the value as it stands in the file at that moment, which proves that the slot is given
    // the file being loaded.
    return gCalls << "Load " + file.value("VariableViewer", "Mode", "none"), 0;
  };
  f.PreferenceSave = [](ToolsPanelTool& t, PreferenceFile& file) {
    // The group is opened first, since writeInt() names only a key and writes into the group added
    // last.
    file.addGroup("VariableViewer");
    file.writeInt("Mode", 3);
    return gCalls << "Save", 0;
  };
  f.PreferenceStart = [](ToolsPanelTool& t) { return gCalls << "Start", 0; };
  f.PreferenceApply = [](ToolsPanelTool& t) { return gCalls << "Apply", 0; };
  f.PreferenceCreate = [](ToolsPanelTool& t) { return gCalls << "PageCreate", 0; };
  f.PreferenceDestroy = [](ToolsPanelTool& t) { return gCalls << "PageDestroy", 0; };
  f.PreferenceEvents = [](ToolsPanelTool& t, int g) { return gCalls << QString("PageEvents %1").arg(g), 0; };
  f.PreferenceChanged = [](ToolsPanelTool& t, int shown) { return gCalls << QString("Changed %1").arg(shown), gChanged; };
  return f;
}

// Replaces the base SetUp() instead of calling it, because the table has to be set before the
// tools are registered.
class GivenTableTest : public ToolsRegistryTest {
 protected:
  void SetUp() override {
    gCalls.clear();
    gChanged = 0;
    SetToolFunctions("VariableViewer", recordingTable());
    registry_.RegisterTools();
  }
  void TearDown() override { SetToolFunctions("VariableViewer", ToolFunctions{}); }
};

TEST_F(GivenTableTest, PreferenceSlotsRunInsideLoadingAndSaving) {
  Preferences p = read("[VariableViewer]\nMode = 2\n");
  EXPECT_EQ(gCalls, QStringList({"Load 2"}));
  const PreferenceFile once = SavePreferences(p, environmentOf(registry_), &file_);
  EXPECT_EQ(gCalls.back(), "Save");
  // The slot writes 3 whatever was loaded, so finding 3 in place of the 2 read above shows that
  // the tool's own value ended up in the file.
  EXPECT_EQ(once.value("VariableViewer", "Mode", ""), "3");
  // Read again and saved again, the file stays byte-equal.
  PreferenceFile again;
  again.parse(once.serialize());
  Preferences q;
  LoadPreferences(again, q, environmentOf(registry_));
  EXPECT_EQ(SavePreferences(q, environmentOf(registry_), &again).serialize(), once.serialize());
}

TEST_F(GivenTableTest, ThePreferencesPageCallsTheToolsSlotsInOrder) {
  read("[ToolsPanel]\nActiveTools = 1\nTool_1 = Explorer\n");
  ToolsPanelTool& viewer = *registry_.find("VariableViewer");
  gCalls.clear();
  registry_.PreferenceStart();
  EXPECT_EQ(keys(registry_.ConfiguredPanelTools), QStringList({"Explorer"}));
  EXPECT_EQ(gCalls, QStringList({"Start"}));
  // Without a shown page the call returns 0 and reaches no tool, so the log keeps its single
  // "Start".
  EXPECT_EQ(registry_.PreferenceEvents(17), 0);
  EXPECT_EQ(gCalls.size(), 1) << "no page shown, no events";
  registry_.PreferenceCreate(viewer);
  EXPECT_EQ(registry_.ShownToolPage, &viewer);
  EXPECT_EQ(registry_.PreferenceEvents(17), 0);
  // False because gChanged is still 0. After it is set to 1, the same call must give true.
  EXPECT_FALSE(registry_.PreferenceChanged());
  gChanged = 1;
  EXPECT_TRUE(registry_.PreferenceChanged());
  registry_.PreferenceApply();
  // A page of a tool without configuration shows nothing and closes the shown one.
  registry_.PreferenceCreate(*registry_.find("Issues"));
  EXPECT_EQ(registry_.ShownToolPage, nullptr);
  EXPECT_EQ(registry_.SelectedConfigurationTool, registry_.find("Issues"));
  // Apply on a shown page logs "PageDestroy", "PageCreate" and "Apply", so the page is made anew
  // before the tool's own slot runs. The last "PageDestroy" comes from choosing Issues, whose own
  // table logs nothing here.
  EXPECT_EQ(gCalls, QStringList({"Start", "PageCreate", "PageEvents 17", "Changed 1", "Changed 1", "PageDestroy",
                                 "PageCreate", "Apply", "PageDestroy"}));
  // Starting again forgets both the shown page and the selected tool, so a newly opened
  // preferences window begins without either.
  registry_.PreferenceStart();
  EXPECT_EQ(registry_.ShownToolPage, nullptr);
  EXPECT_EQ(registry_.SelectedConfigurationTool, nullptr);
}

// A table that doesn't match its row ends the program at registration, with a message naming the
// tool, instead of failing later when a slot is called.
TEST(ToolsRegistryDeathTest, ATableWithOtherSlotsStopsTheRegistration) {
  ToolFunctions missing = recordingTable();
  missing.Destroy = nullptr;
  SetToolFunctions("ProcedureBrowser", missing);
  ToolsRegistry registry;
  // The framework runs the statement in a child process. The parent lives on with the wrong table
  // still set, so it has to be taken back below.
  EXPECT_DEATH(registry.RegisterTools(), "ProcedureBrowser fills slots");
  SetToolFunctions("ProcedureBrowser", ToolFunctions{});
}

}  // namespace
}  // namespace tw::ide
