// The frame's files service over the source flows: what the main window's commands, tabs and
// close request reach of opening, saving and closing sources. Projects, history and tools
// keep the do-nothing defaults until they are built.
#pragma once
#include <memory>

#include "services/filesservice.h"
#include "sources.h"

namespace tw::ide {

class SourceFilesService : public FilesService {
 public:
  // openedFiles: the list the preferences keep for the next start, in tab order.
  SourceFilesService(std::unique_ptr<SourceHost> host, FileSettings& settings, QStringList& openedFiles)
      : host_(std::move(host)), files(*host_, settings), openedFiles_(openedFiles) {}

  SourceView ActiveSource() override;
  int OpenSourceCount() override { return int(OpenSources.size()); }
  int ActiveSourcePosition() override { return SourceIndex(tw::ide::ActiveSource); }
  void ActivateSource(int position) override;
  void OpenIncludeFileAtCursor() override { files.OpenIncludeFileAtCursor(); }
  int LoadSourceFile(const QString& file, int activate, int recent) override {
    return files.LoadSourceFile(file, activate != 0, recent != 0);
  }
  void NewSource(const QString& file, int trigger) override { files.NewSource(file, trigger != 0); }
  int CheckSourcesBeforeQuit() override;
  void SaveActiveSource() override { files.SaveActiveSource(); }
  void SaveSourceAs() override { files.SaveSourceAs(); }
  void SaveAllSources() override { files.SaveAllSources(); }
  void ReloadActiveSource() override { files.ReloadActiveSource(); }
  int AskSaveModifiedSource() override { return files.AskSaveModifiedSource(nullptr); }
  void CloseSource() override { files.CloseSource(nullptr); }
  void SetSourceModified(int flag) override { files.SetSourceModified(flag); }
  void SwitchToNextSource(int backwards) override { files.SwitchToNextSource(backwards != 0); }
  void OpenFindWindow(int replace) override;
  QString GetSourceTabTitle(int position) override;
  void SetErrorLogOption(int show) override;
  QStringList ErrorLogLines() override;
  void ClearErrorLogLines() override;

 private:
  std::unique_ptr<SourceHost> host_;

 public:
  SourceFiles files;

 private:
  QStringList& openedFiles_;
};

}  // namespace tw::ide
