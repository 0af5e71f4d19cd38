// The whole IDE in this process, offscreen: a catalog picked in the preferences window and
// applied renames the menus and the window's own texts at once, and the file keeps the choice.
#include "catalog.h"
#include "environment.h"
#include "testsupport/files.h"
#include "testsupport/main_window.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace tw::ide {
namespace {

// A translation that leaves most keys out: those keep their English texts.
constexpr char kDeutsch[] =
    "[LanguageInfo]\nApplication = ZI_DUD\nLanguage = Deutsch\nLastUpdated = 12/18/2026\n"
    "Creator = Test\nEmail = test@tarnwick.invalid\n\n"
    "[MenuTitle]\nFile = &Datei\nEdit = &Bearbeiten\n\n"
    "[Preferences]\nTitle = Einstellungen\nApply = Anwenden\n\n"
    "[Misc]\nCancel = Abbrechen\n";

class PreferencesLanguage : public MainWindowTest {
 protected:
  void SetUp() override {
    // The catalogs are looked for in the installation folder: a private one, so that no
    // other test sees the fixture.
    ASSERT_TRUE(QDir().mkpath(home() + "catalogs"));
    QFile catalog(home() + "catalogs/Deutsch.catalog");
    ASSERT_TRUE(catalog.open(QIODevice::WriteOnly));
    catalog.write(kDeutsch);
    catalog.close();
    savedFolder = environment().installationFolder;
    environment().installationFolder = home();
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ide->commandLine.preferencesFile = home() + "Tarnwick.prefs";
    ide->LoadLanguage();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    environment().installationFolder = savedFolder;
    LanguageSettings& ls = languageSettings();
    ls = LanguageSettings();  // the next test starts in English
    LoadLanguage();
  }
  QString home() const { return QString::fromStdString(dir.path() + "/"); }
  void pump() {
    for (int e; (e = qv::WindowEvent()) != qv::NoEvent;) ide->WindowEvents(qv::EventWindow(), e);
  }

  test::TempFolder dir;
  QString savedFolder;
};

TEST_F(PreferencesLanguage, AppliedCatalogRenamesMenusAndWindowTexts) {
  EXPECT_TRUE(qv::DumpMenu(0).contains("&File"));
  ide->services.preferences->OpenPreferencesWindow();
  ASSERT_TRUE(qv::IsWindow(WINDOW_Preferences));
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Preferences), "Preferences");
  int deutsch = -1;
  for (int i = 0; i < qv::CountGadgetItems(GADGET_Preferences_Languages); ++i)
    if (qv::GetGadgetItemText(GADGET_Preferences_Languages, i) == "Deutsch") deutsch = i;
  ASSERT_GE(deutsch, 0) << "the fixture is not offered";
  qv::SetGadgetState(GADGET_Preferences_Languages, deutsch);
  qv::PostEvent(qv::GadgetEvent, WINDOW_Preferences, GADGET_Preferences_Languages, qv::EventTypeChange);
  pump();
  ASSERT_FALSE(qv::IsGadgetDisabled(GADGET_Preferences_Apply));
  qv::PostEvent(qv::GadgetEvent, WINDOW_Preferences, GADGET_Preferences_Apply);
  pump();

  const QStringList menu = qv::DumpMenu(0);
  EXPECT_TRUE(menu.contains("&Datei")) << menu.join('\n').toStdString();
  EXPECT_TRUE(menu.contains("&Bearbeiten"));
  EXPECT_FALSE(menu.contains("&File"));
  EXPECT_TRUE(menu.contains("&Project"));  // left out of the fixture: English
  ASSERT_TRUE(qv::IsWindow(WINDOW_Preferences));
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Preferences), "Einstellungen");
  EXPECT_EQ(qv::GetGadgetText(GADGET_Preferences_Apply), "Anwenden");
  EXPECT_EQ(qv::GetGadgetText(GADGET_Preferences_Cancel), "Abbrechen");
  EXPECT_EQ(qv::GetGadgetText(GADGET_Preferences_Ok), "Ok");

  const std::string file = test::readBytes((home() + "Tarnwick.prefs").toStdString());
  EXPECT_NE(file.find("CurrentLanguage = Deutsch"), std::string::npos) << file;
}

}  // namespace
}  // namespace tw::ide
