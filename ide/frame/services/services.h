// The neighbours the main window calls, one service each; a subsystem that is built replaces
// its default with its own implementation.
#pragma once
#include "compilerservice.h"
#include "debuggerservice.h"
#include "editorservice.h"
#include "filesservice.h"
#include "formdesignerservice.h"
#include "preferencesservice.h"
#include "servicelog.h"
#include "toolsservice.h"

#include <memory>

namespace tw::ide {

// Frame operations that come with their own issues (update check, About window).
class LaterFrameService {
 public:
  virtual ~LaterFrameService() = default;
  virtual void CheckForUpdatesNow() { NotBuilt(0, "CheckForUpdatesNow"); }
  virtual void CheckUpdateResult() { NotBuilt(0, "CheckUpdateResult"); }
  virtual void OpenAboutWindow() { NotBuilt(0, "OpenAboutWindow"); }
};

struct Services {
  std::unique_ptr<EditorService> editor = std::make_unique<EditorService>();
  std::unique_ptr<FilesService> files = std::make_unique<FilesService>();
  std::unique_ptr<CompilerService> compiler = std::make_unique<CompilerService>();
  std::unique_ptr<DebuggerService> debugger = std::make_unique<DebuggerService>();
  std::unique_ptr<PreferencesService> preferences = std::make_unique<PreferencesService>();
  std::unique_ptr<ToolsService> tools = std::make_unique<ToolsService>();
  std::unique_ptr<FormDesignerService> formDesigner = std::make_unique<FormDesignerService>();
  std::unique_ptr<LaterFrameService> frame = std::make_unique<LaterFrameService>();
};

}  // namespace tw::ide
