// The project information page's gadgets inside #GADGET_ProjectInfo: the text, the filterable
// and sortable file list, the target list, laid out over the measured sizes.
#pragma once
#include "preferences.h"
#include "projectinfo.h"

#include <functional>
#include <vector>

namespace tw::ide {

class ProjectInfoPage {
 public:
  explicit ProjectInfoPage(Preferences& prefs) : prefs_(prefs) {}

  // Gadgets 11 to 20 inside the page's container, which exists.
  void Build();
  void RefreshProjectInfo();
  void ResizeProjectInfo(int width, int height);
  void SetProjectInfoFilter(const QString& text);
  void UpdateProjectInfoTab();
  void SetFilesSort(int sorted);
  // The first selected row's file, every selected row's file, the selected target's position.
  QString SelectedFile() const;
  std::vector<ProjectFile*> SelectedFiles() const;
  int SelectedTarget() const;

  int ProjectInfoCaptionHeight = 10;
  QString ProjectInfoFilter;
  bool ProjectInfoFilterActive = false;
  std::function<int(int target)> targetStateImage;
  std::function<void()> setTabTitle;

 private:
  void setTexts();
  Preferences& prefs_;
};

}  // namespace tw::ide
