// A source host with no editors and no messages, for benchmarks that only read sources.
#pragma once
#include <string>

#include "sources.h"

namespace tw::bench {

// Answers every call a source makes to its host with a fixed value or nothing at all, so
// benchmarks can derive from it and use sources without a window.
class QuietSourceHost : public tw::ide::SourceHost {
 public:
  int CreateSourceEditor(tw::ide::SourceFile&) override { return 0; }
  void FreeSourceEditor(int) override {}
  void SetEditorCodePage(int, int) override {}
  void SetEditorText(int, const std::string&) override {}
  std::string GetEditorText(int) override { return {}; }
  bool IsEditorModified(int) override { return false; }
  void SetEditorModified(int, bool) override {}
  // One line agrees with the empty string of GetEditorText, as an empty text still has one line.
  int GetLineCount(int) override { return 1; }
  void GoToLine(int, int, int) override {}
  void UpdateCaretFields(tw::ide::SourceFile&) override {}
  int ShowMessage(const QString&, const QString&, int) override { return 7; }
  void AddTab(const QString&) override {}
  void RemoveTab(int) override {}
  void SetTabText(int, const QString&) override {}
  // The reference argument is not written, so the caller's value stays as it was.
  QString SaveFileRequester(const QString&, const QString&, const QString&, int, int&) override { return {}; }
};

}  // namespace tw::bench
