// The preferences window (window 4): the page tree, the pages filled from the record, the Apply
// button that follows the change detection, Ok, Apply and Cancel, and the list editors.
#pragma once
#include "dialogwindow.h"
#include "preferencesedit.h"
#include "services/preferencesservice.h"

#include <QSize>
#include <QString>
#include <functional>
#include <memory>

namespace tw::ide {

// The pages that their own part of the IDE fills (shortcuts, toolbar, themes, export and
// import): their edit copies live in PreferencesEdit; these operations do nothing until then.
class PreferenceOwnPages {
 public:
  virtual ~PreferenceOwnPages() = default;
  virtual void Fill(PreferencesEdit& edit) {}
  virtual bool ThemeChanged() { return false; }
  virtual void Apply(const PreferencesEdit& edit) {}
  virtual void Refresh(PreferencesEdit& edit) {}
  virtual void Close() {}
  // True when the gadget event was theirs.
  virtual bool Events(int gadget, int type, PreferencesEdit& edit) { return false; }
  // A private drop of `type` onto `row` of the gadget (-1 below the last row).
  virtual void Dropped(int gadget, int type, int row, PreferencesEdit& edit) {}
  // Set by the window: draws colour row `index` (38, 39: the tools panel's) from the edit copy.
  std::function<void(int index)> UpdateColorSwatch;
};

struct PreferencesWindowContext {
  Preferences* prefs = nullptr;
  SystemColors system;
  std::function<QString()> defaultCompilerVersion;
  std::function<QString()> defaultCompilerPath;
  std::function<bool()> compilerBusy;
  // After the record took the window's values: everything that depends on them is rebuilt,
  // the file saved and the compiler restarted.
  std::function<void()> applied;
  // Adds a compiler to the edit copy as the build code checks it; false when refused.
  std::function<bool(const QString& path, std::vector<CompilerInfo>& list)> addCompiler;
  std::function<QString()> historyDatabasePath;
  std::function<int(const QString& title, const QString& text, int flags)> showMessage;
  // The tools of the tools panel: their long names in registration order (the indexes of
  // ActiveTools), the start of their pages at opening, their pages' change and events.
  std::function<QStringList()> toolNames;
  std::function<void()> toolsStart;
  std::function<bool()> toolPageChanged;
  std::function<int(int gadget)> toolEvents;
  // The configuration page of tool `index` built in the current gadget list: its inner size,
  // or an empty size when the tool has none; the shown page read back and destroyed.
  std::function<QSize(int index)> toolPageCreate;
  std::function<void()> toolPageDestroy;
  std::unique_ptr<PreferenceOwnPages> ownPages = std::make_unique<PreferenceOwnPages>();
};

class PreferencesWindow : public PreferencesService {
 public:
  explicit PreferencesWindow(PreferencesWindowContext context);
  ~PreferencesWindow() override;

  void OpenPreferencesWindow() override;
  void PreferencesWindowEvents(int event) override;
  const ShortcutKeys* EditedShortcuts() override { return IsOpen() ? &edit_.shortcuts : nullptr; }

  bool IsOpen() const { return dialog_ != nullptr; }
  int CurrentPage() const { return currentPage_; }
  // False when it was refused (a compile runs); true otherwise, also when nothing differed.
  bool ApplyPreferences();
  void RefreshPreferencesWindow();
  int PreferencesChangedNow();
  bool applyInProgress() const { return applyInProgress_; }
  PreferencesEdit& edit() { return edit_; }

 private:
  void close();
  void selectPage(int index);
  void pageStep(int direction);
  void gadgetEvent(int gadget, int type);
  GadgetSnapshot read() const;
  void write(const GadgetSnapshot& g);
  void writeEnabled(const GadgetSnapshot& g);
  void fillLists();
  void fillLanguageInfo();
  void fillHistoryFile();
  void fillCompilers();
  void fillIssues();
  void drawSwatch(int gadget, int& image, int color, int width, int height);
  void drawColorRows();
  void UpdateColorSwatch(int index);
  void selectMatchingScheme();
  void updateApply();
  void issueSelected();
  void storeIssue(bool isNew);
  void fillTools();
  void toolButtons(int list);
  void showToolPage(int tool);
  void hideToolPage();
  void dropEvent(int gadget, int type, int row, const QString& text);
  void refillCompilerChoice();

  PreferencesWindowContext c_;
  std::unique_ptr<DialogWindow> dialog_;
  PreferencesEdit edit_;
  int currentPage_ = 0;
  bool applyInProgress_ = false;
  bool closeRequested_ = false;
  int issueColor_ = 0xC0C0C0;
  std::vector<int> swatches_;  // image numbers of the colour rows
  int frontImage_ = 0, backImage_ = 0, issueImage_ = 0;
  int configuredTool_ = -1;  // the tool whose configuration page is shown, -1 none
  int toolPageArea_ = 0;     // its scroll area
  int draggedItem_ = -1;
  QString exportFile_, importFile_;  // kept from one opening to the next
};

}  // namespace tw::ide
