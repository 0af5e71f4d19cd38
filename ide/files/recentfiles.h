// The recently used files (entries 1 to 100) and projects (101 to 200), most recent first, and
// their items in the main menu (163 + entry).
#pragma once
#include <QString>
#include <array>
#include <functional>

namespace tw::ide {

constexpr int kRecentEntries = 201;  // entry 0 is unused
using RecentFileArray = std::array<QString, kRecentEntries>;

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
  RecentFiles(RecentFileArray& entries, const int& historySize) : entries_(entries), historySize_(historySize) {}

  void AddRecentFile(const QString& path, bool isProject, RecentMenu& menu);
  // "<n>)  <path>", n padded to the digits of HistorySize; a project shows its file part and,
  // when the project names itself, "  (<name>)". Empty for an empty entry.
  QString RecentFilesMenuText(int index) const;
  QString Entry(int index) const { return index > 0 && index < kRecentEntries ? entries_[index] : QString(); }
  int historySize() const;
  // The project-name reader, a hook until projects exist: "" when the file names none.
  std::function<QString(const QString& projectFile)> projectName;

 private:
  RecentFileArray& entries_;
  const int& historySize_;
};

}  // namespace tw::ide
