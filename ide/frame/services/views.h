// What the frame reads of the records of other subsystems: the active source, its compile
// target, the project, the program instance and the external tools. Their owners answer
// these through their services; the defaults describe an IDE with nothing open.
#pragma once
#include <QString>

namespace tw::ide {

struct SourceView {
  bool present = false;    // a source is active
  bool infoPage = false;   // the project information page
  bool code = true;        // a code file (not another kind of file)
  bool form = false;       // a form source
  bool designView = false; // a form whose designer (not its code) is shown
  bool projectFile = false;  // linked to a file of the open project
  QString fileName;        // empty for a new unnamed source
  bool modified = false;
  bool utf8 = true;
  int newline = 1;         // 0 Windows, 1 Linux, 2 MacOS
  bool showErrorLog = true;  // the source's own option
  int editorGadget = 0;
};

struct ProjectView {
  bool open = false;
  QString file;
  bool showErrorLog = true;
  int targetCount = 0;
  bool hasDefaultTarget = false;
};

struct TargetView {
  bool present = false;
  bool debugger = false;
  bool isDefault = false;
  bool enabled = true;
};

struct DebuggerView {
  bool present = false;  // a program instance belongs to the active source
  int state = -1;        // -1 ended, 0 running, -2 waiting, else why it stopped
  bool purifier = false;
};

struct ExternalToolView {
  QString menuItemName;
  int shortcut = 0;  // 0 or -1: none
  bool hideFromMenu = false;
  bool deactivate = false;
};

}  // namespace tw::ide
