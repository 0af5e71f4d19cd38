// The explorer tool's settings and its favorites, apart from the page's gadgets.
#pragma once
#include <QString>
#include <QStringList>

namespace tw::ide {

class PreferenceFile;

struct ExplorerSettings {
  int Mode = 0;  // 0 list, 1 tree
  int Pattern = 0;
  int SavePath = 1;
  int ShowHidden = 0;
  int Splitter = 90;
  QString Path;  // the folder shown, with its trailing "/"
  QStringList Favorites;  // display order; a folder ends in "/"
};
ExplorerSettings& explorerSettings();

// Group "Explorer". "Path" is taken only while no folder is set; an unset folder falls back to
// the source directory.
void LoadExplorerPreferences(const PreferenceFile& file, const QString& sourceDirectory);
void SaveExplorerPreferences(PreferenceFile& file);

// Every favorite that is the same path goes, then the path is appended.
void AddFavorite(QStringList& favorites, const QString& path);
// A drop with `selected` (-1 none) chosen: every same path goes, the place moving up for each
// one before it; the path goes before the favorite at the place (the end when past the last).
// Returns the index it now has.
int DropFavorite(QStringList& favorites, const QString& path, int selected);

// The list's text for a favorite: a folder's last component (a root itself), a file's name.
QString FavoriteTitle(const QString& favorite);

}  // namespace tw::ide
