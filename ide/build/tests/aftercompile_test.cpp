// The warnings and macro-error windows offscreen: rows, column widths, the size layout, the
// keys that close them and the geometry they store; the double click's targets.
#include "aftercompile.h"

#include "catalog.h"
#include "compilerui.h"
#include "numbers.h"
#include "qv.h"
#include "scintilla.h"
#include "services/services.h"
#include "sourceeditor.h"
#include "sourcefile.h"
#include "preferencefile.h"
#include "ui_utilities.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace tw::ide {
namespace {

// Takes the place of the file service behind the double click: it opens nothing and only notes the
// path, so a test can compare the whole list of requested files. The 1 it returns is what the
// caller sees as the result of loading; activate and recent are not recorded.
class RecordingFiles : public FilesService {
 public:
  int LoadSourceFile(const QString& file, int activate, int recent) override {
    loaded << file;
    return 1;
  }
  QStringList loaded;
};

class AfterCompile : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    frameHooks().setupReadOnlyEditor = SetupReadOnlyEditor;
    auto files = std::make_unique<RecordingFiles>();
    // The plain pointer must be taken before the move, which leaves the unique_ptr empty. Services
    // owns the object from then on, so the pointer is good as long as services.files is not
    // replaced.
    recorded = files.get();
    services.files = std::move(files);
    InstallAfterCompile(prefs, services);
    qv::OpenWindow(WINDOW_Main, 100, 100, 800, 600, "main");
    // Three rows for three cases: the main source, an include file, and a warning with neither
    // file nor line. The tests address them by row number, so their order matters.
    CompilerWarnings() = {{"/src/main.tw", "main.tw", 1, "Deprecated function 'ValF()' used."},
                          {"/src/inc.twi", "inc.twi", 1, "Deprecated function 'ValF()' used."},
                          {"", "", -1, "No line"}};
  }
  // Some tests point ActiveSource at a SourceFile on their own stack, which is gone by the time
  // this runs. It is cleared before ResetAll so that nothing run by the reset can follow a
  // dangling pointer.
  void TearDown() override {
    ActiveSource = nullptr;
    qv::ResetAll();
  }
  // Gives every pending event of the window to its handler, as the main dispatcher does.
  void Dispatch(int window) {
    // Runs until WaitWindowEvent returns 0. Events of other windows are taken from the queue too
    // and dropped, so a test must not expect to find them afterwards.
    while (const int event = qv::WaitWindowEvent(100))
      if (qv::EventWindow() == window) AfterCompileWindowEvents(window, event);
  }
  // Leaves a dump in the build folder for reading by eye. No test here compares it, and a file
  // that cannot be opened is skipped without failing the test.
  static void Save(const QString& name, const QString& dump) {
    QDir().mkpath(QString(TW_BINARY_DIR) + "/dumps");
    QFile f(QString(TW_BINARY_DIR) + "/dumps/" + name);
    if (f.open(QIODevice::WriteOnly)) f.write(dump.toUtf8());
  }
  PreferenceFile prefs;
  Services services;
  RecordingFiles* recorded = nullptr;
};

TEST_F(AfterCompile, WarningsWindowRowsAndLayout) {
  OpenWarningsWindow();
  ASSERT_TRUE(qv::IsWindow(WINDOW_Warnings));
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Warnings), Language("Misc", "WarningsTitle"));
  ASSERT_EQ(qv::CountGadgetItems(GADGET_Warnings_List), 3);
  // Columns are file, line and message in the order 2, 1, 0: the message stands first and the file
  // name last. The name shown is the short one, not the full path that a double click loads.
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Warnings_List, 1, 2), "inc.twi");
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Warnings_List, 1, 1), "1");
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Warnings_List, 2, 1), "") << "line -1: an empty cell";
  EXPECT_EQ(qv::GetGadgetColumnWidth(GADGET_Warnings_List, 0), 260);
  EXPECT_EQ(qv::GetGadgetColumnWidth(GADGET_Warnings_List, 1), 40);
  EXPECT_GE(qv::GetGadgetColumnWidth(GADGET_Warnings_List, 2), 140) << "the last column takes what is left";
  // Centred on the main window at the default size.
  EXPECT_EQ(qv::WindowWidth(WINDOW_Warnings), 470);
  EXPECT_EQ(qv::WindowHeight(WINDOW_Warnings), 180);
  const int W = 470, H = 180;
  // The button's size is measured, not assumed, and the other positions are worked out from it. It
  // ends 10 above the bottom edge, and the list's height of H - bh - 25 leaves another 15 for the
  // gaps around the list.
  const int bw = qv::GadgetWidth(GADGET_Warnings_Close), bh = qv::GadgetHeight(GADGET_Warnings_Close);
  EXPECT_GE(bw, 80);
  EXPECT_EQ(qv::GadgetX(GADGET_Warnings_Close), (W - bw) / 2);
  EXPECT_EQ(qv::GadgetY(GADGET_Warnings_Close), H - bh - 10);
  EXPECT_EQ(qv::GadgetHeight(GADGET_Warnings_List), H - bh - 25);
  Save("warnings-window.txt", qv::DumpWindow(WINDOW_Warnings));

  // A new size lays the window out again.
  qv::ResizeWindow(WINDOW_Warnings, qv::Ignore, qv::Ignore, 600, 300);
  // The handler is called directly with the size event, without going through the queue. At a
  // width of 600 the list gets 590, so 10 stay free beside it.
  AfterCompileWindowEvents(WINDOW_Warnings, qv::SizeWindowEvent);
  EXPECT_EQ(qv::GadgetWidth(GADGET_Warnings_List), 590);
  EXPECT_EQ(qv::GadgetY(GADGET_Warnings_Close), 300 - bh - 10);
}

// The values fit the window width less 210, but at least 180: 391 gives 181, 389 would give 179
// and is raised to 180, and the default 470 gives the 260 of the test above.
TEST_F(AfterCompile, NarrowWindowKeepsTheFirstColumn) {
  EXPECT_EQ(WarningColumnWidth(300), 180);
  EXPECT_EQ(WarningColumnWidth(389), 180);
  EXPECT_EQ(WarningColumnWidth(391), 181);
  // The stored width has to be read in before the window opens. At 300 the subtraction would leave
  // only 90, so the real list shows the lower limit.
  prefs.set("MiscWindows", "WarningWidth", 300);
  ReadAfterCompileSettings(prefs);
  OpenWarningsWindow();
  EXPECT_EQ(qv::GetGadgetColumnWidth(GADGET_Warnings_List, 0), 180);
}

TEST_F(AfterCompile, ReturnAndEscapeCloseAndStoreTheGeometry) {
  // 13 is Return and 27 is Escape. Adding the key to the width gives 513 and then 527, so the
  // second pass cannot succeed on the value the first one stored.
  for (int key : {13, 27}) {
    SCOPED_TRACE(key);
    OpenWarningsWindow();
    qv::ResizeWindow(WINDOW_Warnings, 50, 60, 500 + key, 200);
    qv::SendKey(WINDOW_Warnings, key);
    Dispatch(WINDOW_Warnings);
    EXPECT_FALSE(qv::IsWindow(WINDOW_Warnings));
    EXPECT_EQ(prefs.intValue("MiscWindows", "WarningWidth", 0), 500 + key);
    EXPECT_EQ(prefs.intValue("MiscWindows", "WarningHeight", 0), 200);
    // The default of -7 differs from the expected 50, so a key that was never written fails here.
    EXPECT_EQ(prefs.intValue("MiscWindows", "WarningX", -7), 50);
    EXPECT_EQ(prefs.intValue("MiscWindows", "WarningY", -7), 60);
  }
  // The next window opens where the last one closed.
  OpenWarningsWindow();
  // 527 is 500 + 27, the width from the Escape pass, which therefore has to stay the last one.
  EXPECT_EQ(qv::WindowWidth(WINDOW_Warnings), 527);
}

TEST_F(AfterCompile, DoubleClickGoesToTheWarningsFile) {
  SourceFile unsaved;
  ActiveSource = &unsaved;
  OpenWarningsWindow();
  for (int row : {1, 2}) {
    // The posted event carries no row, so the selection must be set before it is dispatched.
    qv::SetGadgetState(GADGET_Warnings_List, row);
    qv::PostEvent(qv::GadgetEvent, WINDOW_Warnings, GADGET_Warnings_List, qv::EventTypeLeftDoubleClick);
    Dispatch(WINDOW_Warnings);
  }
  // The row of an unsaved source loads nothing.
  EXPECT_EQ(recorded->loaded, QStringList{"/src/inc.twi"});
  // Going to a warning leaves the window open, so the next one can be picked from it.
  EXPECT_TRUE(qv::IsWindow(WINDOW_Warnings));
}

// The window belongs to the source that was active when it opened. Closing another source leaves
// it alone; closing its own also stores the geometry, which the 470 proves because the default
// asked for is 0.
TEST_F(AfterCompile, ClosingTheCompiledSourceClosesItsWindow) {
  SourceFile compiled, other;
  ActiveSource = &compiled;
  OpenWarningsWindow();
  CloseWarningsWindowOf(other);
  EXPECT_TRUE(qv::IsWindow(WINDOW_Warnings));
  CloseWarningsWindowOf(compiled);
  EXPECT_FALSE(qv::IsWindow(WINDOW_Warnings));
  EXPECT_EQ(prefs.intValue("MiscWindows", "WarningWidth", 0), 470);
  OpenWarningsWindow();
  // Clearing does two things at once: it empties the shared list and closes the window that shows
  // it.
  ClearCompilerWarnings();
  EXPECT_FALSE(qv::IsWindow(WINDOW_Warnings));
  EXPECT_TRUE(CompilerWarnings().empty());
}

TEST_F(AfterCompile, MacroErrorWindowShowsTheErrorLine) {
  QStringList lines;
  for (int i = 1; i <= 60; ++i) lines << QStringLiteral("x%1 = %1").arg(i);
  lines[1] = "Procedure p()";
  lines[49] = "EndProcedure";
  lines[29] = "y = \"caf\u00e9\" +";
  OpenMacroErrorWindow(30, lines);
  ASSERT_TRUE(qv::IsWindow(WINDOW_MacroError));
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_MacroError), Language("Misc", "MacroErrorTitle"));
  EXPECT_EQ(qv::WindowWidth(WINDOW_MacroError), 450);
  EXPECT_EQ(qv::WindowHeight(WINDOW_MacroError), 300);
  ScintillaEditor view(GADGET_MacroError_Scintilla);
  EXPECT_TRUE(view.IsReadOnly());
  const QString text = QString::fromUtf8(view.Text());
  EXPECT_TRUE(text.startsWith("x1 = 1\r\n\r\nProcedure p()\r\n  x3 = 3\r\n")) << text.toStdString();
  // Macro line 30 is view line 31 (0-based 30) after the empty line before the procedure.
  EXPECT_EQ(view.LineFromPosition(view.SelectionStart()), 30);
  EXPECT_EQ(QString::fromUtf8(view.TextRange(view.SelectionStart(), view.SelectionEnd())), "  y = \"caf\u00e9\" +");
  EXPECT_EQ(view.FirstVisibleLine(), 25) << "the error line stands 5 lines below the top";
  EXPECT_TRUE(FocusMacroErrorWindow());
  Save("macro-error-window.txt", qv::DumpWindow(WINDOW_MacroError));

  qv::SendKey(WINDOW_MacroError, 27);
  Dispatch(WINDOW_MacroError);
  EXPECT_FALSE(qv::IsWindow(WINDOW_MacroError));
  EXPECT_FALSE(FocusMacroErrorWindow());
  EXPECT_EQ(prefs.intValue("MacroErrorWindow", "Width", 0), 450) << "MemorizeWindow is on by default";
}

TEST_F(AfterCompile, MacroErrorSizeStoredOnlyWhenMemorized) {
  prefs.set("Global", "MemorizeWindow", 0);
  ReadAfterCompileSettings(prefs);
  OpenMacroErrorWindow(1, {"a"});
  qv::ResizeWindow(WINDOW_MacroError, qv::Ignore, qv::Ignore, 500, 320);
  // Menu item 791 closes the window just as the close event further down does. With MemorizeWindow
  // at 0 no size is written, and the 0 read back is merely the default.
  qv::PostEvent(qv::MenuEvent, WINDOW_MacroError, 791);
  Dispatch(WINDOW_MacroError);
  EXPECT_FALSE(qv::IsWindow(WINDOW_MacroError));
  EXPECT_EQ(prefs.intValue("MacroErrorWindow", "Width", 0), 0);
  prefs.set("Global", "MemorizeWindow", 1);
  ReadAfterCompileSettings(prefs);
  OpenMacroErrorWindow(1, {"a"});
  qv::ResizeWindow(WINDOW_MacroError, qv::Ignore, qv::Ignore, 500, 320);
  AfterCompileWindowEvents(WINDOW_MacroError, qv::CloseWindowEvent);
  EXPECT_EQ(prefs.intValue("MacroErrorWindow", "Width", 0), 500);
  EXPECT_EQ(prefs.intValue("MacroErrorWindow", "Height", 0), 320);
  // The third window takes the size stored by the second without the settings being read again.
  OpenMacroErrorWindow(1, {"a"});
  EXPECT_EQ(qv::WindowWidth(WINDOW_MacroError), 500);
}

}  // namespace
}  // namespace tw::ide
