// Services whose answers a test scripts; every call is logged through the service log.
#pragma once
#include "services/services.h"

#include <QStringList>
#include <map>

namespace tw::ide {

struct FakeFiles : FilesService {
  SourceView source;
  ProjectView project;
  int sources = 0;
  std::vector<TargetView> targets;
  int selectedTarget = -1;
  std::vector<ExternalToolView> tools;
  std::map<int, QString> recent;  // entry -> text
  SourceView ActiveSource() override { return source; }
  ProjectView Project() override { return project; }
  int OpenSourceCount() override { return sources; }
  std::vector<ExternalToolView> ExternalTools() override { return tools; }
  std::vector<TargetView> ProjectTargets() override { return targets; }
  int SelectedTarget() override { return NotBuilt(selectedTarget, "SelectedTarget"); }
  // count comes first because operator[] on the map would insert an empty entry for an unknown
  // number.
  QString RecentFilesMenuText(int entry) override { return recent.count(entry) ? recent[entry] : QString(); }
  QString RecentEntry(int entry) override {
    NotBuilt(0, "RecentEntry", entry);
    return recent.count(entry) ? recent[entry] : QString();
  }
  void ActivateSource(int position) override {
    NotBuilt(0, "ActivateSource", position);
    // Needs an open project, a position above 0 and the info page showing. The whole view is then
    // replaced, so other values a test had put in source are lost.
    if (project.open && position > 0 && source.infoPage) source = SourceView{true, false, true};
  }
  void CloseSource() override {
    NotBuilt(0, "CloseSource");
    // The count falls first, so both checks below see what remains: with a project open, going
    // from 2 to 1 leaves the info page, and going from 1 to 0 clears present.
    --sources;
    if (project.open && sources == 1) source.infoPage = true;
    if (sources == 0) source.present = false;
  }
  void SetTargetFlags(int target, int isDefault, int enabled) override {
    NotBuilt(0, "SetTargetFlags", target, isDefault, enabled);
    // The index is used as it comes, so a test fills targets before this is called.
    targets[target].isDefault = isDefault;
    targets[target].enabled = enabled;
  }
};

struct FakeCompiler : CompilerService {
  bool ready = false;
  TargetView target;
  bool IsCompilerReady() override { return ready; }
  TargetView ActiveCompileTarget() override { return target; }
};

struct FakeDebugger : DebuggerService {
  DebuggerView program;
  DebuggerView GetDebuggerOfSource() override { return program; }
};

struct FakeTools : ToolsService {
  QStringList help;
  QStringList ExternalHelpFiles() override { return help; }
};

struct FakeServices : Services {
  // The base's unique_ptrs own the fakes; these typed pointers only let a test reach the fields,
  // and must not be deleted.
  FakeFiles* files_;
  FakeCompiler* compiler_;
  FakeDebugger* debugger_;
  FakeTools* tools_;
  FakeServices() {
    files = std::unique_ptr<FilesService>(files_ = new FakeFiles);
    compiler = std::unique_ptr<CompilerService>(compiler_ = new FakeCompiler);
    debugger = std::unique_ptr<DebuggerService>(debugger_ = new FakeDebugger);
    tools = std::unique_ptr<ToolsService>(tools_ = new FakeTools);
  }
};

// Records the service calls while it lives.
struct CallLog {
  QStringList calls;
  CallLog() {
    // Answers are cleared here too, so a test scripts them after creating the CallLog.
    serviceLog().answers.clear();
    // The sink holds this, so the object must stay in place while it records. A second CallLog
    // would take over the sink, and its end would stop the recording for both.
    serviceLog().sink = [this](const QString& line) { calls << line; };
  }
  ~CallLog() {
    serviceLog().sink = nullptr;
    serviceLog().answers.clear();
  }
  // Leaves the list empty, so the next take returns only later calls.
  QStringList take() { return std::exchange(calls, {}); }
};

}  // namespace tw::ide
