// The create-app window offscreen over one source's target: what opening writes, the swatch of
// the start-up colour, the upload box that follows the debugger's, what OK, Cancel and a
// refused export store, and a source that goes away while the window is open.
#include "createappwindow.h"

#include "aftercompile.h"
#include "compilerui.h"
#include "compiletarget.h"
#include "numbers.h"
#include "preferencefile.h"
#include "qv.h"
#include "services/services.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

class CreateAppWindow : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    InstallAfterCompile(prefs, services);
    qv::OpenWindow(WINDOW_Main, 100, 100, 800, 600, "main");
    // The hook reads `active` at each call, so a test can swap the active source while the window
    // is open.
    buildHooks().activeSource = [this] { return active; };
    buildHooks().setActiveSourceModified = [this] { ++modified; };
    target.FileName = "/src/game.tw";
    // Every message box is recorded and answered at once, so a refused export can be checked by
    // its text.
    qv::SetResponder([this](const qv::RequesterCall& call) {
      boxes << call.text;
      return qv::RequesterAnswer{1};
    });
  }
  // The window closes first, while the hooks it may call are still set. The responder and the
  // hooks capture this fixture, so they are cleared before it is destroyed.
  void TearDown() override {
    if (IsCreateAppWindowOpen()) CreateAppWindowEvents(qv::CloseWindowEvent);
    qv::SetResponder({});
    buildHooks().activeSource = nullptr;
    buildHooks().setActiveSourceModified = nullptr;
    qv::ResetAll();
  }
  // Handles events until none arrives within 50 ms, and drops those of other windows. Posting a
  // click does not change a check box, so tests set its state before they press it.
  void Press(int gadget) {
    qv::PostEvent(qv::GadgetEvent, WINDOW_CreateApp, gadget);
    while (const int event = qv::WaitWindowEvent(50))
      if (qv::EventWindow() == WINDOW_CreateApp) CreateAppWindowEvents(event);
  }
  // The swatch's middle pixel as 0xAABBGGRR.
  int Swatch() { return qv::PointOfImage(qv::GetGadgetAttribute(GADGET_AndroidApp_SelectStartupColor, qv::AttributeImage), 15, 15); }

  PreferenceFile prefs;
  Services services;
  CompileTarget target;
  CompileTarget* active = &target;
  int modified = 0;
  QStringList boxes;
};

// Opening itself writes the default colour and code into the target, so both survive Cancel and do
// not count as a modification. The typed name is dropped, and so is the cleared upload box: the
// target still holds 1.
TEST_F(CreateAppWindow, OpeningWritesColourAndCodeThatCancelKeeps) {
  target.AndroidAppAutoUpload = 1;  // without the debugger it cannot stay checked
  OpenCreateAppWindow(target, false);
  ASSERT_TRUE(IsCreateAppWindowOpen());
  EXPECT_EQ(qv::GetGadgetText(GADGET_AndroidApp_StartupColor), "#FFFFFF");
  EXPECT_EQ(qv::GetGadgetText(GADGET_AndroidApp_Code), "1");
  EXPECT_EQ(uint32_t(Swatch()) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_AndroidApp_AutoUpload));
  EXPECT_EQ(qv::GetGadgetState(GADGET_AndroidApp_AutoUpload), 0);
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_WebApp_ResourceDirectory));
  qv::SetGadgetText(GADGET_AndroidApp_Name, "Game");
  Press(GADGET_App_Cancel);
  EXPECT_FALSE(IsCreateAppWindowOpen());
  EXPECT_EQ(target.AndroidAppStartupColor, "#FFFFFF");
  EXPECT_EQ(target.AndroidAppCode, 1);
  EXPECT_EQ(target.AndroidAppName, "");
  EXPECT_EQ(target.AndroidAppAutoUpload, 1);
  EXPECT_EQ(modified, 0);
}

TEST_F(CreateAppWindow, SwatchPaintsOnlyAHashAndSixHexDigits) {
  // The expected values have blue first: "#00ff80" has red 00, green FF and blue 80, which gives
  // 0x80FF00. A text that is no colour paints white, yet stays in the gadget and the target.
  const std::pair<const char*, uint32_t> cases[] = {
      {"#FF0000", 0x0000FF}, {"#00ff80", 0x80FF00}, {"#12", 0xFFFFFF}, {"#GG0000", 0xFFFFFF}, {"blue", 0xFFFFFF}};
  for (auto [text, abgr] : cases) {
    target.AndroidAppStartupColor = text;
    OpenCreateAppWindow(target, false);
    EXPECT_EQ(qv::GetGadgetText(GADGET_AndroidApp_StartupColor), text);
    EXPECT_EQ(uint32_t(Swatch()) & 0xFFFFFF, abgr) << text;
    Press(GADGET_App_OK);
    EXPECT_EQ(target.AndroidAppStartupColor, text) << "the text is kept as it was";
  }
}

// The first OK follows no edit and must not mark the source, although opening has already filled
// in the empty colour. The second one stores several edits and marks the source once.
TEST_F(CreateAppWindow, OkStoresAndMarksOnlyAChange) {
  target.AndroidAppCode = 7;
  OpenCreateAppWindow(target, false);
  Press(GADGET_App_OK);
  EXPECT_EQ(modified, 0);
  OpenCreateAppWindow(target, false);
  // The window opens on the page shown last.
  qv::SetGadgetState(GADGET_App_Panel, 2);
  qv::SetGadgetText(GADGET_AndroidApp_Code, "12");
  qv::SetGadgetState(GADGET_AndroidApp_Orientation, 2);
  qv::SetGadgetState(GADGET_AndroidApp_EnableDebugger, 1);
  Press(GADGET_AndroidApp_EnableDebugger);
  EXPECT_FALSE(qv::IsGadgetDisabled(GADGET_AndroidApp_AutoUpload));
  // The upload box can be ticked only now that the debugger's event has enabled it.
  qv::SetGadgetState(GADGET_AndroidApp_AutoUpload, 1);
  Press(GADGET_App_OK);
  EXPECT_EQ(modified, 1);
  EXPECT_EQ(target.AndroidAppCode, 12);
  EXPECT_EQ(target.AndroidAppOrientation, 2);
  EXPECT_EQ(target.AndroidAppAutoUpload, 1);
  OpenCreateAppWindow(target, false);
  EXPECT_EQ(qv::GetGadgetState(GADGET_App_Panel), 2);
}

// Create exports the page on show, so each page is refused for its own reason: no HTML name, a
// system other than macOS, and a wrong extension. The iOS message ties this test to hosts that are
// not macOS.
TEST_F(CreateAppWindow, RefusedExportsKeepTheWindowAndTheStoredValues) {
  OpenCreateAppWindow(target, false);
  qv::SetGadgetState(GADGET_App_Panel, 0);
  Press(GADGET_App_Create);
  qv::SetGadgetState(GADGET_App_Panel, 1);
  qv::SetGadgetText(GADGET_iOSApp_Output, "game.ipa");
  Press(GADGET_App_Create);
  qv::SetGadgetState(GADGET_App_Panel, 2);
  qv::SetGadgetText(GADGET_AndroidApp_Output, "game.aab");
  Press(GADGET_App_Create);
  EXPECT_TRUE(IsCreateAppWindowOpen());
  EXPECT_EQ(boxes, QStringList({"A valid HTML output filename has to be specified in 'Compiler Options/Export'",
                                "iOS app can be only created on MacOS", "Android app filename extension needs to be '.apk'"}));
  // A refused export still stores what was typed, and AppKind keeps the page of the last attempt.
  EXPECT_EQ(target.iOSAppOutput, "game.ipa");
  EXPECT_EQ(target.AndroidAppOutput, "game.aab");
  EXPECT_EQ(target.AppKind, 2);
}

TEST_F(CreateAppWindow, ASourceGoneWhileOpenClosesTheWindowUntouched) {
  OpenCreateAppWindow(target, false);
  qv::SetGadgetText(GADGET_WebApp_Name, "Other");
  CompileTarget other;
  // From here the hook reports another target than the one the window was opened for. OK must then
  // close the window without writing its values into that other target.
  active = &other;
  Press(GADGET_App_OK);
  EXPECT_FALSE(IsCreateAppWindowOpen());
  EXPECT_EQ(other.WebAppName, "");
  EXPECT_EQ(modified, 0);
}

}  // namespace
}  // namespace tw::ide
