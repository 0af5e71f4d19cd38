// The preferences window's pages that edit the shortcut table, the toolbar layout, the icon
// theme and the export and import of settings.
#pragma once
#include "preferenceswindow.h"
#include "exportimport.h"
#include "themes.h"
#include "toolbaredit.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tw::ide {

struct PreferencePagesContext {
  // The conflict test and the owner's name, the window's copy counting while it is open.
  std::function<bool(int key, int action)> isShortcutUsed;
  std::function<QString(int key)> shortcutOwnerName;
  std::function<int(const QString& title, const QString& text, int flags)> showMessage;
  std::function<QStringList()> externalToolNames;  // the live tool list
  std::function<QString()> currentDirectory;       // what file names are resolved against
  // The theme: the record's CurrentTheme, the installation holding "themes/", the built-in
  // icon of an image for the preview, and the images loaded again after a change.
  Preferences* prefs = nullptr;
  std::function<QString()> installationFolder;
  std::function<QString(int image)> builtInIconName;
  std::function<void()> loadThemeImages;
};

class PreferencePages : public PreferenceOwnPages {
 public:
  explicit PreferencePages(PreferencePagesContext context) : c_(std::move(context)) {}

  void Fill(PreferencesEdit& edit) override;
  bool ThemeChanged() override;
  void Apply(const PreferencesEdit& edit) override;
  void Close() override;
  void Refresh(PreferencesEdit& edit) override;
  bool Events(int gadget, int type, PreferencesEdit& edit) override;
  void Dropped(int gadget, int type, int row, PreferencesEdit& edit) override;

  void FillShortcutList(const PreferencesEdit& edit);
  void FillToolbarList(const PreferencesEdit& edit);
  void UpdateToolbarItemEditor(bool force, const PreferencesEdit& edit);
  void ExportPreferences(const PreferencesEdit& edit);
  void OpenImportFile();
  void ImportPreferences(PreferencesEdit& edit);

 private:
  int ask(const QString& title, const QString& text, int flags) const {
    return c_.showMessage ? c_.showMessage(title, text, flags) : 0;
  }
  void setShortcut(PreferencesEdit& edit);
  bool toolbarEvent(int gadget, int type, PreferencesEdit& edit);
  void selectToolbarRow(int row);
  QString fieldPath(int gadget) const;
  PreferenceTransfer transfer(const PreferencesEdit& edit) const;

  PreferencePagesContext c_;
  ToolbarLists lists_;
  ToolbarEditorState editor_;
  int draggedItem_ = -1;
  ThemeList themes_;
};

}  // namespace tw::ide
