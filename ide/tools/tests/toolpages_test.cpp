// The preferences pages of the procedure browser and the variable viewer in a host window:
// the working copy in, the page's boxes, what they give back and what counts as changed.
#include <gtest/gtest.h>

#include "numbers.h"
#include "procedurebrowser.h"
#include "qv.h"
#include "toolpagehost.h"
#include "toolsregistry.h"
#include "variableviewer.h"

namespace tw::ide {
namespace {

class PreferencePages : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    ASSERT_TRUE(qv::OpenWindow(7, 0, 0, 400, 300, "page"));
    qv::UseGadgetList(7);
  }
  void TearDown() override {
    qv::ResetAll();
    procedureBrowserSettings() = {};
    variableViewerSettings() = {};
  }
  ToolsPanelTool tool;
};

TEST_F(PreferencePages, TheBrowsersBoxesCarryTheSortAsTwoBits) {
  const ToolFunctions& f = ProcedureBrowserFunctions();
  struct Case {
    int sort, prototype, multicolor;
    int byName, group;
  } cases[] = {{0, 0, 1, 0, 0}, {1, 1, 1, 0, 1}, {2, 0, 0, 1, 0}, {3, 1, 0, 1, 1}};
  for (const Case& c : cases) {
    procedureBrowserSettings() = {};
    procedureBrowserSettings().Sort = c.sort;
    procedureBrowserSettings().Prototype = c.prototype;
    procedureBrowserSettings().Multicolor = c.multicolor;
    f.PreferenceStart(tool);
    f.PreferenceCreate(tool);
    EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_ProcedureBrowserSort), c.byName) << c.sort;
    EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_ProcedureBrowserGroup), c.group) << c.sort;
    EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_ProcedureProtoType), c.prototype);
    EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_ProcedureMulticolor), c.multicolor);
    EXPECT_EQ(f.PreferenceChanged(tool, 1), 0);
    // Grouping switched on the page: changed there, then in the working copy, applied at last.
    qv::SetGadgetState(GADGET_Preferences_ProcedureBrowserGroup, 1 - c.group);
    EXPECT_NE(f.PreferenceChanged(tool, 1), 0);
    f.PreferenceDestroy(tool);
    EXPECT_NE(f.PreferenceChanged(tool, 0), 0);
    EXPECT_EQ(procedureBrowserSettings().Sort, c.sort) << "not before Apply";
    f.PreferenceApply(tool);
    EXPECT_EQ(procedureBrowserSettings().Sort, 2 * c.byName + (1 - c.group));
    EXPECT_EQ(f.PreferenceChanged(tool, 0), 0);
  }
  // The four boxes stand one under the other, as wide as the widest.
  EXPECT_EQ(qv::GadgetX(GADGET_Preferences_ProcedureMulticolor), 10);
  EXPECT_GT(qv::GadgetY(GADGET_Preferences_ProcedureMulticolor), qv::GadgetY(GADGET_Preferences_ProcedureProtoType));
  EXPECT_EQ(qv::GadgetWidth(GADGET_Preferences_ProcedureBrowserSort), qv::GadgetWidth(GADGET_Preferences_ProcedureMulticolor));
}

TEST_F(PreferencePages, TheViewersOptionsAreTheFourSourceChoices) {
  const ToolFunctions& f = VariableViewerFunctions();
  struct Case {
    int project, all;
    const char* shown;
  } cases[] = {{0, 0, "the current source only"},
               {1, 0, "the current project (if any)"},
               {1, 1, "the current project or all files (if none)"},
               {0, 1, "all open files"}};
  for (const Case& c : cases) {
    variableViewerSettings().ShowProject = c.project;
    variableViewerSettings().ShowAllFiles = c.all;
    f.PreferenceStart(tool);
    f.PreferenceCreate(tool);
    EXPECT_GE(tool.ConfigurationWidth, 320);
    EXPECT_GT(tool.ConfigurationHeight, 40);
    // The chosen option is the one whose text names the pair.
    const QString dump = qv::DumpWindow(7);
    const qsizetype at = dump.indexOf(QString("\"") + c.shown + "\"");
    ASSERT_GE(at, 0) << dump.toStdString();
    EXPECT_EQ(dump.mid(at + qsizetype(std::strlen(c.shown)) + 2, 2), " 1") << dump.toStdString();
    EXPECT_EQ(f.PreferenceChanged(tool, 1), 0);
    f.PreferenceDestroy(tool);
    f.PreferenceApply(tool);
    EXPECT_EQ(variableViewerSettings().ShowProject, c.project);
    EXPECT_EQ(variableViewerSettings().ShowAllFiles, c.all);
    qv::ResetAll();
    qv::OpenWindow(7, 0, 0, 400, 300, "page");
    qv::UseGadgetList(7);
  }
}

}  // namespace
}  // namespace tw::ide
