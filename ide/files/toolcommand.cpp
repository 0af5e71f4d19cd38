/*
 * Turns a configured tool and the trigger that fired it into a command ready to start. The builder
 * settles which source counts as the editor's, drops tools that must not run, then fills in the
 * arguments, the environment and the working folder. Most input comes from a snapshot, but %FILE
 * and %TEMPFILE call back into the IDE to save or copy the active source, so building a command
 * can have side effects. run turns true only at the end, so every earlier return means a skipped
 * tool.
 */
#include "toolcommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "os/process.h"

namespace tw::ide {

namespace {

// Keeps the trailing slash: "/a/b.tw" gives "/a/", and a bare "b.tw" gives an empty string.
QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash < 0 ? QString() : path.left(slash + 1);
}

struct Placeholder {
  QString name;  // with its "%"
  QString value;
};

// Every placeholder is taken where it stands; what goes in is never read again.
QString ReplaceInOnePass(const QString& argument, const std::vector<Placeholder>& present) {
  QString out;
  qsizetype i = 0;
  while (i < argument.size()) {
    const Placeholder* hit = nullptr;
    // The first entry that matches wins. A "%" that starts no listed name is copied as a plain
    // character, so "50%" stays as it is.
    if (argument[i] == '%')
      for (const Placeholder& p : present)
        if (QStringView(argument).mid(i, p.name.size()).compare(p.name, Qt::CaseInsensitive) == 0) {
          hit = &p;
          break;
        }
    if (hit) {
      out += hit->value;
      i += hit->name.size();
    } else {
      out += argument[i++];
    }
  }
  return out;
}

QString Num(int n) { return QString::number(n); }

}  // namespace

ToolCommand BuildToolCommand(const ExternalTool& tool, int trigger, ToolObject object, const ToolSnapshot& ide,
                             ToolRunSteps& steps) {
  ToolCommand out;
  const CompileTarget* target = object.target;
  const bool isInfoTab = target && ide.projectInfoSource && target == ide.projectInfoSource;
  // Stays null in build mode, for project targets and for the info tab; the cursor, selection and
  // word values below are then empty or not set.
  if (!ide.buildMode && target && !target->IsProject && !isInfoTab) out.editorSource = object.source;
  const SourceFile* editor = out.editorSource;

  out.program = tool.Command.trimmed();
  if (out.program.isEmpty()) return out;
  if (tool.SourceSpecific && (!target || !SourceEnablesTool(target->EnabledTools, tool.MenuItemName))) return out;

  const bool fileTrigger = IsFileTrigger(trigger);
  const QString objectFile = target ? target->FileName : QString();
  if (tool.Arguments.isEmpty()) {
    if (fileTrigger) out.arguments << ide.triggerFileName;
  } else {
    std::vector<Placeholder> present;
    auto wanted = [&](const char* name) { return tool.Arguments.contains(name, Qt::CaseInsensitive); };
    if (wanted("%FILE")) {
      QString value;
      if (fileTrigger) {
        value = ide.triggerFileName;
      } else if (!target || isInfoTab || objectFile.isEmpty()) {
      } else if (trigger == 8 || trigger == 9 || trigger == 13) {
        // No save for these triggers. A save itself runs the tools of trigger 9, so saving here
        // would fire them again.
        value = objectFile;
      } else if (!ide.buildMode && object.source && object.source == ide.activeSource) {
        const ToolRunSteps::Saved saved = steps.SaveActiveSource();
        // target and object.source may point to a closed source now, so nothing below may touch
        // them.
        if (saved == ToolRunSteps::Saved::SourceClosed) return {};
        // A file the save could not write is not the editor's text: reloading it would lose that.
        if (saved == ToolRunSteps::Saved::Yes) out.toolFile = objectFile;
        value = objectFile;
      } else {
        value = objectFile;
      }
      present.push_back({"%FILE", value});
    }
    if (wanted("%TEMPFILE")) {
      QString value;
      // Comes after %FILE, so when the arguments hold both, a copy that was written replaces the
      // saved file as the one to reload.
      if (!fileTrigger && editor && editor == ide.activeSource) {
        value = steps.WriteTemporaryCopy();
        if (!value.isEmpty()) out.toolFile = value;
      }
      // Added even when empty, so the placeholder vanishes from the argument instead of reaching
      // the tool as text.
      present.push_back({"%TEMPFILE", value});
    }
    if (wanted("%COMPILEFILE"))
      present.push_back({"%COMPILEFILE", trigger == 3 || trigger == 4 || trigger == 6 || trigger == 7 ? ide.toolCompileFile : QString()});
    if (wanted("%EXECUTABLE"))
      present.push_back({"%EXECUTABLE", trigger == 4 || trigger == 5 || trigger == 7 ? ide.toolExecutable
                                        : target                                     ? target->Executable
                                                                                     : QString()});
    if (wanted("%PATH"))
      present.push_back({"%PATH", fileTrigger ? FolderOf(ide.triggerFileName) : FolderOf(objectFile)});
    if (wanted("%CURSOR"))
      present.push_back({"%CURSOR", editor ? Num(editor->CurrentLine) + "x" + Num(editor->CurrentColumnChars) : QString()});
    if (wanted("%SELECTION"))
      present.push_back({"%SELECTION", editor ? Num(ide.selectionStartLine) + "x" + Num(ide.selectionStartColumn) + "x" +
                                                    Num(ide.selectionEndLine) + "x" + Num(ide.selectionEndColumn)
                                              : QString()});
    if (wanted("%WORD")) present.push_back({"%WORD", editor ? ide.word : QString()});
    if (wanted("%PROJECT")) present.push_back({"%PROJECT", FolderOf(ide.projectFile)});
    if (wanted("%HOME")) present.push_back({"%HOME", ide.installationFolder});

    // With the arguments "-f %FILE" and the file "/a b/c.tw" the split gives two arguments, and
    // the second becomes "/a b/c.tw" whole. One that turns empty is still passed, so later
    // arguments keep their position.
    for (const std::string& argument : os::splitCommandLine(tool.Arguments.toStdString()))
      out.arguments << ReplaceInOnePass(QString::fromStdString(argument), present);
  }

  auto set = [&](const char* name, const QString& value) { out.environment.emplace_back(QString("QV_TOOL_") + name, value); };
  // The default stays unless the target asks for its own compiler and the lookup knows that
  // version.
  QString compiler = ide.defaultCompilerPath;
  if (target && target->CustomCompiler && ide.compilerPath)
    if (const QString custom = ide.compilerPath(target->CompilerVersion); !custom.isEmpty()) compiler = custom;
  set("IDE", ide.idePath);
  set("Compiler", compiler);
  set("Preferences", ide.preferencesPath);
  set("MainWindow", ide.mainWindowId);
  if (!ide.projectFile.isEmpty()) set("Project", ide.projectFile);
  if (target && !isInfoTab) {
    set("InlineASM", target->EnableAsm ? "1" : "0");
    set("Unicode", "1");
    set("Thread", Num(target->EnableThread));
    set("XPSkin", Num(target->EnableXP));
    set("OnError", Num(target->EnableOnError));
    set("Debugger", Num(target->EnableDebugger));
    set("SubSystem", target->SubSystem);
    set("Executable", trigger == 4 || trigger == 5 ? ide.toolExecutable : target->Executable);
  }
  if (editor) {
    set("Scintilla", "0");
    set("Cursor", Num(editor->CurrentLine) + "x" + Num(editor->CurrentColumnChars));
    set("Selection", Num(ide.selectionStartLine) + "x" + Num(ide.selectionStartColumn) + "x" + Num(ide.selectionEndLine) +
                         "x" + Num(ide.selectionEndColumn));
    set("Word", ide.word);
  }
  set("Language", ide.language);
  set("FileList", ide.openFiles.join('\n'));

  // The tool's own folder wins, else the folder of the object's file. With neither, or with an
  // unnamed object, it stays empty.
  if (const QString dir = tool.WorkingDir.trimmed(); !dir.isEmpty())
    out.workingFolder = dir;
  else if (target)
    out.workingFolder = FolderOf(objectFile);
  out.run = true;
  return out;
}

// For reading, not for starting: the program is not quoted, and the argument a "b" shows as "a
// \"b\"".
QString ToolCommandLineText(const ToolCommand& command) {
  QString line = command.program;
  for (const QString& a : command.arguments) {
    const bool quote = a.isEmpty() || a.contains(' ') || a.contains('\t') || a.contains('"');
    line += ' ';
    line += quote ? '"' + QString(a).replace("\"", "\\\"") + '"' : a;
  }
  return line;
}

QString CreateToolTempFile(const QString& folder) {
  auto create = [](const QString& name, bool& taken) {
    const QByteArray path = name.toLocal8Bit();
    // O_CREAT with O_EXCL tests and creates in one step, so two runs cannot get the same name.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    taken = fd < 0 && errno == EEXIST;
    if (fd < 0) return false;
    ::close(fd);
    return true;
  };
  bool taken = false;
  for (int k = 0; k <= 10000; ++k) {
    const QString name = folder + "Tarnwick_TempFile" + QString::number(k) + ".tw";
    if (create(name, taken)) return name;
    // Only a taken name is worth another number. Any other error, such as a missing folder, would
    // just repeat.
    if (!taken) return {};
  }
  const QString fallback = folder + "TempFile.tw";
  return create(fallback, taken) ? fallback : QString();
}

}  // namespace tw::ide
