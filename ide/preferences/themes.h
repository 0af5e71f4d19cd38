// The icon theme in use: the built-in images with the current theme archive's laid over them,
// and the Themes page of the preferences window with a preview row per usable archive.
#pragma once
#include <QString>
#include <functional>
#include <span>
#include <vector>

namespace tw::ide {

struct ThemeImageEntry {
  const char* name;  // "group:key" as theme.prefs maps it, lower case
  int image;         // the fixed image it loads into
  bool released;     // freed before loading: a theme without it leaves it empty
};
// The names beside the 77 action icons ("menu:<action>" into 200 + row), with their images.
std::span<const ThemeImageEntry> ThemeImageTable();
// The image a name loads into, 0 for a name without one.
int ThemeImageNumber(const QString& name);

// Lays the theme `currentTheme` of the installation's "themes/" folder over the built-in
// images: the action icons and the released names come from the theme alone, the others keep
// their built-in image where it lacks them. An unusable or missing theme empties currentTheme.
void LoadCurrentTheme(QString& currentTheme, const QString& installationFolder);

// The Themes page (scroll area 459).
class ThemeList {
 public:
  ~ThemeList() { FreeThemeList(); }
  // The built-in theme first, its preview from the icons named for its images.
  void FillThemeList(const QString& installationFolder, const QString& currentTheme,
                     const std::function<QString(int image)>& builtInIconName);
  // True when the ticked row names another theme than the current one.
  bool ThemeSelectionChanged(const QString& currentTheme) const;
  // The ticked row's file name ("" for the built-in theme); nothing ticked: the current one.
  QString SelectedTheme(const QString& currentTheme) const;
  bool IsOption(int gadget) const;
  void FreeThemeList();
  int Count() const { return int(entries_.size()); }

 private:
  struct ThemeEntry {
    QString FileName;
    int PreviewImage = 0, ImageGadget = 0, OptionGadget = 0, InfoGadget = 0;
    QString info;
  };
  bool AddThemeEntry(const QString& path, const std::function<QString(int)>& builtInIconName);
  std::vector<ThemeEntry> entries_;
};

}  // namespace tw::ide
