// The staged program under a real X server, driven by a step file, as the editor's program
// tests run it: no splash screen, the main window at (0, 0) with the given size.
#pragma once

#include "os/files.h"
#include "os/process.h"
#include "testsupport/ide_process.h"

#include <QString>
#include <QTemporaryDir>

#include <string>

namespace tw::test {

inline std::string readText(const QString& path) {
  std::string text;
  tw::os::readFile(path.toStdString(), text);
  return text;
}

// Writes the preferences and the steps into `dir` and runs the program to its end.
inline tw::os::ProcessResult RunEditorProgram(const QTemporaryDir& dir, const std::string& steps, int height = 500) {
  QTemporaryDir config, data;
  const QString stepsFile = dir.filePath("steps"), prefs = dir.filePath("p.prefs");
  const std::string text = "[Global]\r\nNoSplashScreen = 1\r\nSaveSettingsMode = 3\r\n"
                           "[Editor]\r\nX = 0\r\nY = 0\r\nWidth = 760\r\nHeight = " + std::to_string(height) +
                           "\r\n[ToolsPanel]\r\nWidth = 120\r\n[Debugger]\r\nErrorLogHeight = 60\r\n";
  if (!tw::os::writeFileAtomic(prefs.toStdString(), text) || !tw::os::writeFileAtomic(stepsFile.toStdString(), steps))
  {
    tw::os::ProcessResult failed;
    failed.output = "the preferences or the steps could not be written into " + dir.path().toStdString();
    return failed;
  }
  tw::os::ProcessOptions options =
      IdeProcessOptions({config.path().toStdString(), data.path().toStdString(), stepsFile.toStdString(),
                         {"/P", prefs.toStdString()}, HaveXvfb(), "1024x768x24"});
  options.timeoutMs = 120000;
  return tw::os::runProcess(options);
}

}  // namespace tw::test
