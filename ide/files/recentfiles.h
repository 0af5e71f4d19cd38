// The recently used files (entries 1 to 100) and projects (101 to 200), most recent first, and
// their items in the main menu (163 + entry).
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace tw::ide {

// What the list needs of the main menu.
class RecentMenu {
 public:
  virtual ~RecentMenu() = default;
  virtual int MadeItems(bool projects) = 0;  // how many items the menu made for the kind
  virtual void SetItemText(int item, const QString& text) = 0;
  virtual void RebuildMainMenu() = 0;  // with the main window's drawing locked
};

class RecentFiles {
 public:
  // The lists are the preferences' own, at most HistorySize long each.
  RecentFiles(QStringList& files, QStringList& projects, const int& historySize)
      : files_(files), projects_(projects), historySize_(historySize) {}

  void AddRecentFile(const QString& path, bool isProject, RecentMenu& menu);
  // "<n>)  <path>", n padded to the digits of HistorySize; a project shows its file part and,
  // when the project names itself, "  (<name>)". Empty for an empty entry.
  QString RecentFilesMenuText(int index) const;
  QString Entry(int index) const;
  int historySize() const;
  // The project-name reader, a hook until projects exist: "" when the file names none.
  std::function<QString(const QString& projectFile)> projectName;

 private:
  QStringList& files_;
  QStringList& projects_;
  const int& historySize_;
};

}  // namespace tw::ide
