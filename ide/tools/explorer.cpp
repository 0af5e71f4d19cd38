/*
 * Keeps the explorer tool's one settings object, moves it to and from the "Explorer" preference
 * group, and edits lists of favorites. Loading and saving work on the object explorerSettings()
 * returns, so a change made through that reference is what the next save writes. The favorites
 * functions touch only the list they are given, and a caller that also shows the list must bring
 * its rows into line itself.
 */
#include "explorer.h"

#include "preferencefile.h"
#include "utilities.h"

namespace tw::ide {

ExplorerSettings& explorerSettings() {
  static ExplorerSettings s;
  return s;
}

void LoadExplorerPreferences(const PreferenceFile& file, const QString& sourceDirectory) {
  ExplorerSettings& s = explorerSettings();
  const ExplorerSettings d;
  const QString g = QStringLiteral("Explorer");
  s.Mode = file.intValue(g, "Mode", d.Mode);
  s.Pattern = file.intValue(g, "Pattern", d.Pattern);
  s.SavePath = file.intValue(g, "SavePath", d.SavePath);
  s.ShowHidden = file.intValue(g, "ShowHidden", d.ShowHidden);
  s.Splitter = file.intValue(g, "Splitter", d.Splitter);
  if (s.Path.isEmpty()) s.Path = file.value(g, "Path", sourceDirectory);
  s.Favorites.clear();
  // The stored count is capped by the number of keys in the group, so a huge value cannot make the
  // loop run on; zero or a negative count reads nothing.
  const int count = std::min(file.intValue(g, "Favorites", 0), file.keyCount(g));
  for (int n = 1; n <= count; ++n) {
    // Keys count from 1, as the save writes them. Empty entries are skipped, so later favorites
    // move up.
    const QString f = file.value(g, "Fav" + QString::number(n), QString());
    if (!f.isEmpty()) s.Favorites << f;
  }
}

void SaveExplorerPreferences(PreferenceFile& file) {
  const ExplorerSettings& s = explorerSettings();
  file.addGroup("Explorer");
  file.writeInt("Mode", s.Mode);
  file.writeInt("Pattern", s.Pattern);
  file.writeInt("SavePath", s.SavePath);
  file.writeInt("ShowHidden", s.ShowHidden);
  file.writeInt("Splitter", s.Splitter);
  if (s.SavePath) file.writeString("Path", s.Path);
  file.writeInt("Favorites", int(s.Favorites.size()));
  for (int n = 0; n < s.Favorites.size(); ++n) file.writeString("Fav" + QString::number(n + 1), s.Favorites[n]);
}

void AddFavorite(QStringList& favorites, const QString& path) {
  favorites.removeIf([&](const QString& f) { return IsSamePath(f, path); });
  favorites << path;
}

int DropFavorite(QStringList& favorites, const QString& path, int selected) {
  int place = selected < 0 ? int(favorites.size()) : selected;
  for (int i = int(favorites.size()) - 1; i >= 0; --i)
    if (IsSamePath(favorites[i], path)) {
      favorites.removeAt(i);
      // With A, B, C, dropping A on row 2 removes row 0, so the place falls to 1 and the result is
      // B, A, C. A match at the place itself does not move it.
      if (i < place) --place;
    }
  place = std::clamp(place, 0, int(favorites.size()));
  favorites.insert(place, path);
  return place;
}

QString FavoriteTitle(const QString& favorite) {
  QString p = favorite;
  if (p.endsWith('/')) {
    // The root must return before the chop, which would leave it empty. Otherwise "/home/src/"
    // gives "src", and a name without a slash comes back whole.
    if (p == QLatin1String("/")) return p;
    p.chop(1);
  }
  return p.mid(p.lastIndexOf('/') + 1);
}

}  // namespace tw::ide
