// The explorer tool's page: the pattern box, the folder's list or tree, the favorites and the
// splitter between them, and its preferences page.
#include "catalog.h"
#include "explorer.h"
#include "filenames.h"
#include "numbers.h"
#include "preferencefile.h"
#include "preferences.h"
#include "qv.h"
#include "toolpagehost.h"
#include "toolsregistry.h"
#include "ui_utilities.h"
#include "utilities.h"

#include <QDir>
#include <QFileInfo>
#include <QSplitter>

namespace tw::ide {
namespace {

// State shared by the page's functions that is not written to the preference file. walkIndex and
// walkFilesOnly are the cursor of the selection walk, so only one walk can run at a time. The work
// fields hold the preferences page's values until preferenceApply copies them into the settings.
struct ExplorerState {
  bool splitterPlaced = false;
  int walkIndex = 0;
  bool walkFilesOnly = false;
  int workMode = 0, workSavePath = 1, workShowHidden = 0;
};
ExplorerState& state() {
  static ExplorerState s;
  return s;
}

// An empty path becomes "/". The slash matters because names and patterns are appended to the
// result directly, and because it marks a favorite as a folder.
QString withSlash(QString p) {
  if (!p.endsWith('/')) p += '/';
  return p;
}

QString patternOf(int index) {
  return toolPageHost().explorerPattern ? toolPageHost().explorerPattern(index) : QString();
}

// The list takes folder and pattern as one text, so the folder must already end in "/"; the tree
// takes the path alone.
void showFolder(const QString& folder) {
  const ExplorerSettings& s = explorerSettings();
  qv::SetGadgetText(GADGET_Explorer, s.Mode == 0 ? folder + patternOf(s.Pattern) : folder);
}

// Rows have no link to their favorite other than their index, so each row must be put at the same
// position as its entry in Favorites; -1 is passed to append.
void addFavoriteRow(int position, const QString& favorite) {
  const bool folder = favorite.endsWith('/');
  const int image = folder ? ImageExplorerFolder : HasIdeFileExtension(favorite) ? ImageExplorerIdeFile : ImageExplorerFile;
  qv::AddGadgetItem(GADGET_Explorer_Favorites, position, FavoriteTitle(favorite), image);
}

// The folder the explorer shows (the tree: the folder of its selection).
QString shownFolder() {
  // In list mode the gadget's text is used as the folder itself. In the tree it may name a file,
  // so "/a/b.txt" gives "/a/".
  const QString text = qv::GetGadgetText(GADGET_Explorer);
  if (explorerSettings().Mode == 0 || text.isEmpty()) return withSlash(text);
  return QFileInfo(text).isDir() ? withSlash(text) : withSlash(QFileInfo(text).absolutePath());
}

int create(ToolsPanelTool& tool) {
  ExplorerSettings& s = explorerSettings();
  qv::ComboBoxGadget(GADGET_Explorer_Pattern, 0, 0, 0, 0);
  if (toolPageHost().fillExplorerPatterns) toolPageHost().fillExplorerPatterns(s.Pattern);
  // The state is read back after filling, so Pattern matches an entry the box really has, and -1
  // for no selection becomes 0. This comes before the list is created because the list's text uses
  // the pattern.
  if (qv::CountGadgetItems(GADGET_Explorer_Pattern) > 0) s.Pattern = std::max(0, qv::GetGadgetState(GADGET_Explorer_Pattern));
  // Covers a path still empty after loading, as when no preferences object was available then.
  if (s.Path.isEmpty() && toolPageHost().prefs) s.Path = toolPageHost().prefs->SourceDirectory;
  s.Path = withSlash(s.Path);
  if (s.Mode == 0) {
    qv::ExplorerListGadget(GADGET_Explorer, 0, 0, 0, 0, s.Path + patternOf(s.Pattern), qv::ExplorerMultiSelect);
  } else {
    qv::ExplorerTreeGadget(GADGET_Explorer, 0, 0, 0, 0, s.Path);
  }
  qv::ListIconGadget(GADGET_Explorer_Favorites, 0, 0, 0, 0, Language("ToolsPanel", "Favorites"), 150,
                     qv::ListIconFullRowSelect | qv::ListIconAlwaysShowSelection);
  qv::EnableGadgetDrop(GADGET_Explorer_Favorites, true);
  // The splitter takes both gadgets by number, so they must exist first. The favorites are its
  // second part, which is why resize() reads and writes size 1.
  qv::SplitterGadget(GADGET_Explorer_Splitter, 0, 0, 0, 0, GADGET_Explorer, GADGET_Explorer_Favorites, qv::SplitterSecondFixed);
  qv::ButtonImageGadget(GADGET_Explorer_AddFavorite, 0, 0, 0, 0, ImageAddFavorite);
  qv::ButtonImageGadget(GADGET_Explorer_RemoveFavorite, 0, 0, 0, 0, ImageRemoveFavorite);
  qv::GadgetToolTip(GADGET_Explorer_AddFavorite, Language("ToolsPanel", "AddFavorite"));
  qv::GadgetToolTip(GADGET_Explorer_RemoveFavorite, Language("ToolsPanel", "RemoveFavorite"));
  ApplyToolStyle(tool, GADGET_Explorer);
  ApplyToolStyle(tool, GADGET_Explorer_Favorites);
  // A new splitter has no placement yet; clearing the flag makes resize() apply the saved height
  // instead of reading the new splitter's sizes into the setting.
  state().splitterPlaced = false;
  for (const QString& f : s.Favorites) addFavoriteRow(-1, f);
  return 0;
}

int resize(ToolsPanelTool& tool, int width, int height) {
  int b = 0, h = 0, cw = 0, ch = 0;
  qv::GetRequiredSize(GADGET_Explorer_AddFavorite, b, h);
  qv::GetRequiredSize(GADGET_Explorer_Pattern, cw, ch);
  if (!tool.IsSeparateWindow) {
    qv::ResizeGadget(GADGET_Explorer_Pattern, 0, 0, width, ch);
    // The splitter ends at height - h - 6, leaving 4 above the buttons, which start at height - h
    // - 2. In a separate window the margin is 5 and so is that gap.
    qv::ResizeGadget(GADGET_Explorer_Splitter, 0, ch + 1, width, height - ch - h - 7);
    qv::ResizeGadget(GADGET_Explorer_AddFavorite, width - 3 - 2 * b, height - h - 2, b, h);
    qv::ResizeGadget(GADGET_Explorer_RemoveFavorite, width - b, height - h - 2, b, h);
  } else {
    qv::ResizeGadget(GADGET_Explorer_Pattern, 5, 5, width - 10, ch);
    qv::ResizeGadget(GADGET_Explorer_Splitter, 5, ch + 10, width - 10, height - ch - h - 15);
    qv::ResizeGadget(GADGET_Explorer_AddFavorite, width - 3 - 2 * b - 5, height - h, b, h);
    qv::ResizeGadget(GADGET_Explorer_RemoveFavorite, width - b - 5, height - h, b, h);
  }
  if (explorerSettings().Mode == 0) qv::SetGadgetColumnWidth(GADGET_Explorer, 0, qv::GadgetWidth(GADGET_Explorer) - 8);
  qv::SetGadgetColumnWidth(GADGET_Explorer_Favorites, 0, qv::GadgetWidth(GADGET_Explorer_Favorites) - 8);
  auto* splitter = qobject_cast<QSplitter*>(qv::gadgetWidget(GADGET_Explorer_Splitter));
  // The handle's thickness is taken off, since the two sizes must share only what is left. With no
  // height to share, the function returns before it can overwrite the saved value.
  const int total = qv::GadgetHeight(GADGET_Explorer_Splitter) - (splitter ? splitter->handleWidth() : 0);
  if (!splitter || total <= 0) return 0;
  ExplorerSettings& s = explorerSettings();
  if (!state().splitterPlaced) {
    // The parts are set from the height the splitter now has, not from the sizes it had; until
    // it is shown it shares them out again, so it is placed again until then.
    state().splitterPlaced = splitter->isVisible();
    // With 400 to share and a setting of 90, the parts become 310 and 90. With only 60, the
    // favorites get all of it, while the setting stays 90 for the next attempt.
    const int favorites = std::clamp(s.Splitter, 0, total);
    splitter->setSizes({total - favorites, favorites});
  } else {
    // Once placed, the direction turns round: the favorites' current height goes into the setting,
    // from where the next save takes it.
    s.Splitter = splitter->sizes().value(1);
  }
  return 0;
}

void openFile(const QString& file) {
  if (toolPageHost().loadSourceFile) toolPageHost().loadSourceFile(file);
}

void removeFavoriteRows(const QString& path) {
  QStringList& favs = explorerSettings().Favorites;
  // Going from the end keeps the lower indexes valid after a removal, and taking entry and row out
  // together keeps both in step.
  for (int i = int(favs.size()) - 1; i >= 0; --i)
    if (IsSamePath(favs[i], path)) {
      favs.removeAt(i);
      qv::RemoveGadgetItem(GADGET_Explorer_Favorites, i);
    }
}

int events(ToolsPanelTool&, int gadget) {
  ExplorerSettings& s = explorerSettings();
  switch (gadget) {
    case GADGET_Explorer_AddFavorite: {
      // Starts the walk with folders included. The reset is needed because the index otherwise
      // stays where the last walk ended.
      ResetDriveEnumeration(false);
      for (QString p = NextSelectedExplorerPath(); !p.isEmpty(); p = NextSelectedExplorerPath()) {
        // Adding a path already in the list therefore moves it to the end instead of showing it
        // twice.
        removeFavoriteRows(p);
        s.Favorites << p;
        addFavoriteRow(-1, p);
      }
      break;
    }
    case GADGET_Explorer_RemoveFavorite: {
      const int row = qv::GetGadgetState(GADGET_Explorer_Favorites);
      // With no row selected the state is negative, so nothing is removed.
      if (row < 0 || row >= s.Favorites.size()) break;
      s.Favorites.removeAt(row);
      qv::RemoveGadgetItem(GADGET_Explorer_Favorites, row);
      break;
    }
    case GADGET_Explorer_Favorites: {
      const int row = qv::GetGadgetState(GADGET_Explorer_Favorites);
      if (row < 0 || row >= s.Favorites.size()) break;
      const QString f = s.Favorites[row];
      if (qv::EventType() == qv::EventTypeLeftDoubleClick) {
        if (f.endsWith('/')) {
          s.Path = f;
          showFolder(f);
        } else {
          openFile(f);
        }
      } else if (qv::EventType() == qv::EventTypeDragStart) {
        // The slash is only the list's folder mark, so "/src/" is dragged as "/src".
        qv::DragFiles(f.endsWith('/') ? f.chopped(1) : f);
      }
      break;
    }
    case GADGET_Explorer_Pattern: {
      const int entry = qv::GetGadgetState(GADGET_Explorer_Pattern);
      // Choosing the same entry again does not reload the list. In tree mode the choice is only
      // stored, as the tree's text has no pattern.
      if (entry >= 0 && entry != s.Pattern) {
        s.Pattern = entry;
        if (s.Mode == 0) showFolder(shownFolder());
      }
      break;
    }
    case GADGET_Explorer: {
      // Runs for every event of this gadget, so Path follows the user's browsing. It also has to
      // come before the drag below, which joins Path with the selected names.
      s.Path = shownFolder();
      if (qv::EventType() == qv::EventTypeDragStart) {
        QStringList files;
        if (s.Mode == 0) {
          for (int i = 0, n = qv::CountGadgetItems(GADGET_Explorer); i < n; ++i) {
            const QString name = qv::GetGadgetItemText(GADGET_Explorer, i);
            // The parent entry can be selected like the others, but dragging it would take the
            // whole parent folder along.
            if ((qv::GetGadgetItemState(GADGET_Explorer, i) & qv::ItemSelected) && name != QLatin1String(".."))
              files << NormalizePath(s.Path + name);
          }
        } else if (!qv::GetGadgetText(GADGET_Explorer).isEmpty()) {
          files << qv::GetGadgetText(GADGET_Explorer);
        }
        // The paths travel as one text split by newlines, the same separator ExplorerAddFavorite()
        // splits on.
        if (!files.isEmpty()) qv::DragFiles(files.join('\n'));
      } else if (qv::EventType() == qv::EventTypeLeftDoubleClick) {
        // Opening a file dispatches events that may change the selection: take all first.
        QStringList chosen;
        // Only files are walked, so a double click on a folder leaves nothing to open here.
        ResetDriveEnumeration(true);
        for (QString p = NextSelectedExplorerPath(); !p.isEmpty(); p = NextSelectedExplorerPath()) chosen << p;
        for (const QString& p : chosen) {
          openFile(p);
          FlushEvents();
        }
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

int preferenceLoad(ToolsPanelTool&, const PreferenceFile& file) {
  // Without a preferences object the fallback is empty; create() then tries the source directory
  // again.
  LoadExplorerPreferences(file, toolPageHost().prefs ? toolPageHost().prefs->SourceDirectory : QString());
  return 0;
}
int preferenceSave(ToolsPanelTool&, PreferenceFile& file) {
  SaveExplorerPreferences(file);
  return 0;
}
// Begins an edit: the settings are copied to the work fields, preferenceCreate fills the gadgets
// from them, preferenceDestroy reads the gadgets back, and preferenceApply stores the result. The
// page can thus be closed and built again during one edit without losing choices.
int preferenceStart(ToolsPanelTool&) {
  const ExplorerSettings& s = explorerSettings();
  state().workMode = s.Mode, state().workSavePath = s.SavePath, state().workShowHidden = s.ShowHidden;
  return 0;
}
// Takes values from the work fields, not from the gadgets, so choices on an open page count only
// after preferenceDestroy has collected them. The explorer gadget is not rebuilt here.
int preferenceApply(ToolsPanelTool&) {
  ExplorerSettings& s = explorerSettings();
  s.Mode = state().workMode, s.SavePath = state().workSavePath, s.ShowHidden = state().workShowHidden;
  return 0;
}

int preferenceCreate(ToolsPanelTool& tool) {
  const int label = qv::TextGadget(qv::Any, 10, 10, 0, 0, Language("Preferences", "ExplorerMode") + ":");
  const int gadgets[] = {label, GADGET_Preferences_ExplorerMode0, GADGET_Preferences_ExplorerMode1,
                         GADGET_Preferences_ExplorerSavePath, GADGET_Preferences_ExplorerShowHidden};
  qv::OptionGadget(GADGET_Preferences_ExplorerMode0, 10, 10, 0, 0, Language("Preferences", "ExplorerList"));
  qv::OptionGadget(GADGET_Preferences_ExplorerMode1, 10, 10, 0, 0, Language("Preferences", "ExplorerTree"));
  qv::CheckBoxGadget(GADGET_Preferences_ExplorerSavePath, 10, 10, 0, 0, Language("Preferences", "ExplorerSavePath"));
  qv::CheckBoxGadget(GADGET_Preferences_ExplorerShowHidden, 10, 10, 0, 0, Language("Preferences", "ShowHiddenFiles"));
  // All gadgets get the widest required width, so they are measured in a first pass and placed in
  // a second.
  int widest = 0;
  int heights[5] = {};
  for (int i = 0; i < 5; ++i) {
    int w = 0;
    qv::GetRequiredSize(gadgets[i], w, heights[i]);
    widest = std::max(widest, w);
  }
  int y = 10;
  for (int i = 0; i < 5; ++i) {
    // With every height at 20, the tops are 10, 35, 60, 95 and 120, and y ends at 145.
    if (i == 3) y += 10;  // 15 below the options, 5 between the rest
    qv::ResizeGadget(gadgets[i], 10, y, widest, heights[i]);
    y += heights[i] + 5;
  }
  tool.ConfigurationWidth = std::max(320, widest + 20);
  // Takes off the last gap of 5 and adds a bottom margin of 10: in the example above, 150 for a
  // last gadget ending at 140.
  tool.ConfigurationHeight = y - 5 + 10;
  qv::SetGadgetState(state().workMode == 0 ? GADGET_Preferences_ExplorerMode0 : GADGET_Preferences_ExplorerMode1, 1);
  qv::SetGadgetState(GADGET_Preferences_ExplorerSavePath, state().workSavePath);
  // The box is shown checked and cannot be changed, whatever the setting holds, so
  // preferenceDestroy reads it back as checked.
  qv::SetGadgetState(GADGET_Preferences_ExplorerShowHidden, 1);
  qv::DisableGadget(GADGET_Preferences_ExplorerShowHidden, true);
  return 0;
}
int preferenceDestroy(ToolsPanelTool&) {
  // The two options exclude each other, so the first alone decides the mode.
  state().workMode = qv::GetGadgetState(GADGET_Preferences_ExplorerMode0) ? 0 : 1;
  state().workSavePath = qv::GetGadgetState(GADGET_Preferences_ExplorerSavePath);
  state().workShowHidden = qv::GetGadgetState(GADGET_Preferences_ExplorerShowHidden);
  return 0;
}
int preferenceEvents(ToolsPanelTool&, int) { return 0; }
int preferenceChanged(ToolsPanelTool&, int isShownPage) {
  const ExplorerSettings& s = explorerSettings();
  // While the page is shown, its gadgets hold the newest choices; otherwise the work fields do,
  // and the gadgets may not exist. ShowHidden is not compared, as the user cannot alter its box.
  const int mode = isShownPage ? (qv::GetGadgetState(GADGET_Preferences_ExplorerMode0) ? 0 : 1) : state().workMode;
  const int save = isShownPage ? qv::GetGadgetState(GADGET_Preferences_ExplorerSavePath) : state().workSavePath;
  return mode != s.Mode || save != s.SavePath;
}

}  // namespace

// Must be called before each walk with NextSelectedExplorerPath(), which goes on from the shared
// index. With filesOnly the walk passes over folders.
void ResetDriveEnumeration(bool filesOnly) {
  state().walkIndex = 0;
  state().walkFilesOnly = filesOnly;
}

// Returns one selected path per call and an empty string at the end, so callers loop until it is
// empty. Folders come back with a trailing "/", which is how the favorites tell them from files.
QString NextSelectedExplorerPath() {
  ExplorerState& st = state();
  if (!qv::IsGadget(GADGET_Explorer)) return {};
  if (explorerSettings().Mode != 0) {
    // The tree gives a single path, so the index serves as a flag: the first call may answer, and
    // later ones end the walk.
    if (st.walkIndex++ > 0) return {};
    const QString p = qv::GetGadgetText(GADGET_Explorer);
    if (p.isEmpty()) return {};
    if (QFileInfo(p).isDir()) return st.walkFilesOnly ? QString() : withSlash(NormalizePath(p));
    return NormalizePath(p);
  }
  const QString folder = withSlash(qv::GetGadgetText(GADGET_Explorer));
  for (const int n = qv::CountGadgetItems(GADGET_Explorer); st.walkIndex < n;) {
    // The index moves on before the tests, so skipped and returned items are not seen again. With
    // items 1 and 3 of five selected, the calls give 1, then 3, then empty.
    const int i = st.walkIndex++;
    if (!(qv::GetGadgetItemState(GADGET_Explorer, i) & qv::ItemSelected)) continue;
    const QString name = qv::GetGadgetItemText(GADGET_Explorer, i);
    const bool isFolder = name.endsWith('/') || name == QLatin1String("..");
    if (isFolder && st.walkFilesOnly) continue;
    // Cleaning resolves the parent entry, so "/a/b/" with ".." gives "/a". It also strips a
    // trailing slash, which is why folders get theirs back.
    const QString p = QDir::cleanPath(folder + name);
    return isFolder ? withSlash(p) : p;
  }
  return {};
}

void ExplorerAddFavorite() {
  // Only the first path of a drop is used; an empty drop ends the function.
  const QString dropped = qv::EventDropText().split('\n', Qt::SkipEmptyParts).value(0);
  if (dropped.isEmpty() || !qv::IsGadget(GADGET_Explorer_Favorites)) return;
  const QString path = QFileInfo(dropped).isDir() ? withSlash(dropped) : dropped;
  QStringList& favs = explorerSettings().Favorites;
  // DropFavorite() changes the list at once, but the gadget still has its old rows. The copy tells
  // which of them to remove, from the end so the indexes hold; after that, the returned place fits
  // the rows as well.
  const QStringList before = favs;
  const int at = DropFavorite(favs, path, qv::GetGadgetState(GADGET_Explorer_Favorites));
  for (int i = int(before.size()) - 1; i >= 0; --i)
    if (IsSamePath(before[i], path)) qv::RemoveGadgetItem(GADGET_Explorer_Favorites, i);
  addFavoriteRow(at, path);
}

// The table is filled on the first call and shared afterwards. It is the only way out for the
// page's functions, which are local to this file.
const ToolFunctions& ExplorerFunctions() {
  static const ToolFunctions f = [] {
    ToolFunctions t;
    t.Create = create;
    t.Resize = resize;
    t.Events = events;
    t.PreferenceLoad = preferenceLoad;
    t.PreferenceSave = preferenceSave;
    t.PreferenceStart = preferenceStart;
    t.PreferenceApply = preferenceApply;
    t.PreferenceCreate = preferenceCreate;
    t.PreferenceDestroy = preferenceDestroy;
    t.PreferenceEvents = preferenceEvents;
    t.PreferenceChanged = preferenceChanged;
    return t;
  }();
  return f;
}

}  // namespace tw::ide
