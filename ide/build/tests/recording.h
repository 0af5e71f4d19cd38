// Test doubles that write down every call as one line: what the compiler interface showed,
// logged and opened, in order.
#pragma once
#include "compilerprocess.h"
#include "replies.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>
#include <vector>

// Readable failures for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tw::ide::fakes {

class RecordingOutput : public CompileOutput {
 public:
  explicit RecordingOutput(Mode m = Mode::Ide, bool isQuiet = false) : mode_(m), quiet_(isQuiet) {}
  Mode mode() override { return mode_; }
  void setMode(Mode m) { mode_ = m; }
  bool quiet() override { return quiet_; }
  void printLine(const QString& t) override { calls << "print " + t; }
  void addBuildLogLine(const QString& t, int data) override { calls << "buildlog " + QString::number(data) + " " + t; }
  int addBuildWarning(const QString& file, int line, int isWarning) override {
    calls << QString("buildwarning %1 %2 %3").arg(file).arg(line).arg(isWarning);
    return buildWarnings++;
  }
  void setCompilerStatus(const QString& t) override { calls << "status " + t; }
  void addCompilerWindowLine(const QString& t) override { calls << "list " + t; }
  void setCompilerProgress(int v) override { calls << "progress " + QString::number(v); }
  void hideCompilerWindow() override { calls << "hide window"; }
  void closeCompilerWindow() override { calls << "close window"; }
  void clearCompilerBusy() override { calls << "not busy"; }
  void addErrorLogLine(const QString& t) override { calls << "log " + t; }
  void addCompilerWarning(const CompilerWarning& w) override {
    calls << QString("warning %1|%2|%3|%4").arg(w.WarningFile, w.WarningDisplayFile).arg(w.WarningLine).arg(w.WarningMessage);
  }
  void openWarningsWindow() override { calls << "warnings window"; }
  void showErrorPosition(const QString& file, int line) override { calls << QString("goto %1 %2").arg(file).arg(line); }
  void openMacroErrorWindow(int line, const QStringList& lines) override {
    calls << QString("macro %1 [%2]").arg(line).arg(lines.join('|'));
  }
  bool displayErrorWindow() override { return displayErrors; }
  void showMessage(const QString& title, const QString& text, int flags) override {
    calls << QString("box %1 [%2] %3").arg(title, text).arg(flags);
  }
  void focusAfterError() override { calls << "focus after error"; }
  void focusEditor() override { calls << "focus editor"; }

  // The calls less the compile window's progress (status, list lines and the bar).
  QStringList shown() const {
    QStringList kept;
    for (const QString& c : calls)
      if (!c.startsWith("status ") && !c.startsWith("list ") && !c.startsWith("progress ")) kept << c;
    return kept;
  }

  QStringList calls;
  bool displayErrors = true;
  int buildWarnings = 0;

 private:
  Mode mode_;
  bool quiet_;
};

class RecordingHost : public CompilerHost {
 public:
  void afterCurrentEvent(std::function<void()> call) override { later.push_back(std::move(call)); }
  std::vector<std::function<void()>> later;
  bool buildMode() override { return build; }
  void waitStep() override {
    ++steps;
    if (onStep) onStep();
  }
  void flushEvents() override {}
  void printLine(const QString& t) override { calls << "print " + t; }
  void showMessage(const QString& title, const QString& text, int flags) override {
    calls << QString("box %1 [%2] %3").arg(title, text).arg(flags);
  }
  void addErrorLogLine(const QString& t) override { calls << "log " + t; }
  void closeCompilerWindow() override { calls << "close window"; }
  void endProgram(int code) override { calls << "exit " + QString::number(code); }
  void enableCompileItems(bool enable) override { calls << (enable ? "items on" : "items off"); }
  void handleCompilerReady() override { calls << "ready refresh"; }

  QStringList calls;
  bool build = false;
  int steps = 0;
  std::function<void()> onStep;
};

}  // namespace tw::ide::fakes
