/*
 * Writes the options of a source or a project target as "key = value" lines and reads them back.
 * BuildOptionLines makes the lines, and SaveSourceSettings places them by mode: as comments behind
 * the code, in the source's own .cfg, or in a section of the folder's project.cfg.
 * ReadSourceSettings presets the fields, looks in those places in an order set by the mode, has
 * the lines applied and returns how many bytes of the buffer are code. Plain keys are handled
 * through TargetKey rows on both sides; the others have a branch in the writer and one in the
 * parser, which must stay in step.
 */
#include "optionsblock.h"

#include <cstring>
#include <optional>

#include "filenames.h"
#include "os/files.h"
#include "os/text.h"
#include "utilities.h"

namespace tw::ide {
namespace {

// A value holding a line break would split into block lines that read back as other options.
QString oneLine(QString line) {
  for (QChar& c : line)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
  return line;
}

QString decode(std::string_view bytes) { return QString::fromStdU16String(os::utf8ToUtf16(bytes)); }

QString pathValue(const QString& v) { return QString(v).replace(QLatin1Char('\\'), QLatin1Char('/')); }

// The lines of a side file, any line break, a stray UTF-8 mark dropped.
QStringList textLines(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  QStringList lines;
  size_t start = 0;
  // Runs one past the end so that a last line without a break is taken too. In "a\r\nb" the CR at
  // 1 ends "a", the LF is skipped with it, and the end at 4 gives "b".
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines << decode(bytes.substr(start, i - start));
    if (i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A break at the end of the text leaves one empty line behind, which is dropped; empty lines
  // elsewhere stay.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// A file of blanks counts as no settings, so ReadSourceSettings goes on to its next place.
bool hasContent(const QStringList& lines) {
  for (const QString& l : lines)
    if (!l.trimmed().isEmpty()) return true;
  return false;
}

// A missing file, an unreadable one and a folder all give empty bytes; callers treat them alike,
// as no settings.
std::string readBytes(const QString& path) {
  std::string bytes;
  const std::string p = path.toStdString();
  if (!os::isRegularFile(p) || !os::readFile(p, bytes)) bytes.clear();
  return bytes;
}

// Fills a list owned by the caller, which must outlive this object. add() does not check the line
// limit, so writers of open-ended lists ask room() first.
class Lines {
 public:
  explicit Lines(QStringList& out) : out_(out) {}
  void add(const QString& line) { out_ << oneLine(line); }
  // An empty text writes no line, as does a zero flag below, so the reader has to take absence as
  // empty or off.
  void text(const char* key, const QString& value, bool when = true) {
    if (when && !value.isEmpty()) add(QLatin1String(key) + " = " + value);
  }
  void flag(const char* key, int value, bool when = true) {
    if (when && value) add(QLatin1String(key));
  }
  // Unlike a flag, a number is written even when it is 0.
  void number(const char* key, int value) { add(QLatin1String(key) + " = " + QString::number(value)); }
  bool room() const { return out_.size() < kMaxOptionLines; }
  QStringList& list() { return out_; }

 private:
  QStringList& out_;
};

// The lines of the table from the executable format on; `source` is null for a project target.
void compileOptionLines(Lines& L, const CompileTarget& t, const SourceFile* source, bool isCode, bool forCopy,
                        const OptionsSettings& s, const EditorSnapshot* editor) {
  // Format 0 writes nothing, as ParseOptionLines sets 0 when the key is absent.
  if (isCode && t.ExecutableFormat == 1) L.add("ExecutableFormat = Console");
  if (isCode && t.ExecutableFormat == 2) L.add("ExecutableFormat = Shared dll");
  if (source) {
    const bool cursor = s.MemorizeCursor || forCopy;
    if (cursor && source->CurrentLine > 1) L.number("CursorPosition", source->CurrentLine - 1);
    if (forCopy) L.number("CursorColumn", source->CurrentColumnBytes);
    if (editor && editor->isActive) {
      if (cursor && editor->firstLine > 0) L.number("FirstLine", editor->firstLine);
      L.text("Folding", editor->foldStates, s.EnableFolding && isCode);
      L.text("Markers", editor->markers, !s.buildMode && (s.MemorizeMarkers || forCopy));
    }
  }
  // A source that is not code has no compile options, so the unknown lines kept from loading are
  // the last it gets.
  if (!isCode) {
    if (source && !forCopy)
      for (const QString& u : source->UnknownIDEOptionsList)
        if (L.room()) L.add(u);
    return;
  }
  // The table's order is the order of the lines. Plain kinds finish with continue; Own leaves the
  // switch alone and falls to the chain below, which goes by the field's name.
  for (const TargetKey& k : CompileTargetKeys()) {
    switch (k.kind) {
      case SettingKind::Text:
      case SettingKind::Path: L.text(k.settingsKey, t.*k.text); continue;
      case SettingKind::Flag: L.flag(k.settingsKey, t.*k.number); continue;
      case SettingKind::Number: L.number(k.settingsKey, t.*k.number); continue;
      case SettingKind::Own: break;
    }
    // The fields of their own form, each written once under its first row.
    const QString field = QLatin1String(k.field);
    // An icon or main file that is filled in but switched off is not saved. The executable is
    // written relative to the target's folder when the target has a file name; ParseOptionLines
    // resolves it against the source's folder again.
    if (field == "UseIcon" && t.UseIcon) L.add("UseIcon = " + t.Icon);
    else if (field == "UseMainFile" && t.UseMainFile) L.add("UseMainFile = " + t.MainFile);
    else if (field == "Executable" && !t.Executable.isEmpty())
      L.add("Executable = " +
            (t.FileName.isEmpty() ? t.Executable : CreateRelativePath(FolderPart(t.FileName), t.Executable)));
    else if (field == "CPU" && t.CPU != 0) L.number("CPU", t.CPU);
    else if (field == "EnableDebugger") {
      // Written as the opposite: ReadSourceSettings presets the debugger and the error log to on,
      // so it is being off that needs a line.
      L.flag("DisableDebugger", !t.EnableDebugger);
      L.flag("HideErrorLog", source && !source->ErrorLog);  // the source's own option, written beside it
    } else if (field == "EnabledTools") L.text("EnabledTools", t.EnabledTools);
    else if (field == "CustomCompiler" && t.CustomCompiler) L.add("Compiler = " + t.CompilerVersion);
    else if (field == "CustomDebugger" && t.CustomDebugger)
      L.add(t.DebuggerType == 2 ? "Debugger = Standalone" : t.DebuggerType == 3 ? "Debugger = Console" : "Debugger = IDE");
    else if (field == "CustomWarning" && t.CustomWarning)
      L.add(t.WarningMode == 0 ? "Warnings = Ignore" : t.WarningMode == 2 ? "Warnings = Error" : "Warnings = Display");
    else if (field == "EnablePurifier") {
      // The granularity outlives switching the option off, as the value of a Disable line. Off and
      // without granularity, nothing is written.
      if (t.EnablePurifier && !t.PurifierGranularity.isEmpty()) L.add("EnablePurifier = " + t.PurifierGranularity);
      else if (t.EnablePurifier) L.add("EnablePurifier");
      else if (!t.PurifierGranularity.isEmpty()) L.add("DisablePurifier = " + t.PurifierGranularity);
    } else if (field == "EnableCompileCount") {
      // The count is kept while counting is off: "DisableCompileCount = 7" lets it go on from 7
      // later. Off with a count of 0 writes no line. The build count works the same way.
      if (t.EnableCompileCount) L.number("EnableCompileCount", t.CompileCount);
      else if (t.CompileCount > 0) L.number("DisableCompileCount", t.CompileCount);
    } else if (field == "EnableBuildCount") {
      if (t.EnableBuildCount) L.number("EnableBuildCount", t.BuildCount);
      else if (t.BuildCount > 0) L.number("DisableBuildCount", t.BuildCount);
    } else if (field == "Constants") {
      // The second bound keeps a count that is too large from reading past the arrays. Constants
      // switched off are kept under a key of their own.
      for (int i = 0; i < t.ConstantCount && i < kMaxConstants; ++i)
        L.add((t.ConstantEnabled[i] ? "Constant = " : "ConstantOff = ") + t.Constants[i]);
    } else if (field == "VersionField") {
      for (int v = 0; v < kVersionFields; ++v)
        if (!t.VersionField[v].isEmpty()) L.add("VersionField" + QString::number(v) + " = " + t.VersionField[v]);
    } else if (field == "Watchlist" && !t.Watchlist.isEmpty() && L.room()) {
      // A long list is spread over several lines, which ParseOptionLines joins again. The length
      // is tested before an entry is added, so a line may pass 80: the key takes 12 characters,
      // four entries of 20 with their semicolons bring it to 96, and the fifth starts a new line.
      // With no room for more lines, the rest stays on the current one.
      QString line = "Watchlist = ";
      int entries = 0;
      for (const QString& entry : t.Watchlist.split(QLatin1Char(';'))) {
        // A semicolon at the end of the list makes split return an empty last entry; the loop
        // stops at the first empty one.
        if (entry.isEmpty()) break;
        if (line.size() > 80 && L.room()) {
          line.chop(1);
          L.add(line);
          line = "Watchlist = ";
        }
        line += entry + ";";
        ++entries;
      }
      // A list that begins with a semicolon has no entries here and gets no line.
      if (entries) {
        line.chop(1);
        L.add(line);
      }
    } else if (field == "Resources") {
      for (int i = 0; i < t.ResourceCount && i < kMaxResources; ++i)
        if (L.room()) L.add("AddResource = " + t.Resources[i]);
    }
  }
  // Lines that ParseOptionLines did not know are written back at the end, so they survive a load
  // and a save. A copy leaves them out.
  if (source && !forCopy)
    for (const QString& u : source->UnknownIDEOptionsList)
      if (L.room()) L.add(u);
}

// Reads as far as the text is a number: " -12px" gives -12. Without digits, or beyond the range of
// int, the conversion fails and the result is 0.
int leadingNumber(const QString& text) {
  int i = 0;
  while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
  const int start = i;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
  while (i < text.size() && text[i].isDigit()) ++i;
  bool ok = false;
  const int v = text.mid(start, i - start).toInt(&ok);
  return ok ? v : 0;
}

// Tabs go from the middle as well, so "a\tb" becomes "ab"; spaces go at the ends only.
QString noTabs(QString s) { return s.remove(QLatin1Char('\t')).trimmed(); }

bool isBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// Fields not named here keep what they held, the executable and the constants among them.
void ApplyDefaultCompileOptions(CompileTarget& t, const CompilerDefaults& d) {
  t.EnableDebugger = d.Debugger;
  t.EnablePurifier = d.Purifier;
  t.Optimizer = d.Optimizer;
  t.EnableAsm = d.InlineASM;
  t.EnableXP = d.XPSkin;
  t.EnableWayland = d.Wayland;
  t.EnableAdmin = d.VistaAdmin;
  t.EnableUser = d.VistaUser;
  t.DPIAware = d.DPIAware;
  t.DllProtection = d.DllProtection;
  t.SharedUCRT = d.SharedUCRT;
  t.EnableThread = d.Thread;
  t.EnableOnError = d.OnError;
  t.ExecutableFormat = d.ExeFormat;
  t.CPU = d.CPU;
  t.SubSystem = d.SubSystem;
  t.EnableExeConstant = d.UseCreateExe;
  t.EnableBuildCount = d.UseBuildCount;
  t.EnableCompileCount = d.UseCompileCount;
  t.CompileSourceDirectory = 1;  // the compile-in-source-folder default is always on
  t.CustomCompiler = d.CustomCompiler;
  t.CompilerVersion = d.CompilerVersion;
}

QStringList BuildOptionLines(const SourceFile& source, bool isCode, bool forCopy, const OptionsSettings& settings,
                             const EditorSnapshot& editor) {
  QStringList out;
  Lines L(out);
  // Has to come first: FindInSourceBlock reads upwards and stops at this line, so a line above it
  // would be left in the code.
  L.add("IDE Options = " + settings.versionText);
  compileOptionLines(L, source, &source, isCode, forCopy, settings, &editor);
  return out;
}

QStringList BuildOptionLines(const CompileTarget& target, bool forCopy, const OptionsSettings& settings) {
  QStringList out;
  Lines L(out);
  L.add("IDE Options = " + settings.versionText);
  // Without a source there are no cursor, error log or unknown lines, and a project target counts
  // as code.
  compileOptionLines(L, target, nullptr, true, forCopy, settings, nullptr);
  return out;
}

// The break goes before each line and none follows the last, so the block can be put straight
// behind the code; FindInSourceBlock later cuts at that first break.
std::string InSourceBlock(const QStringList& lines, int newLineType) {
  const char* brk = newLineType == 1 ? "\n" : newLineType == 2 ? "\r" : "\r\n";
  std::string out;
  for (const QString& line : lines) {
    out += brk;
    out += "; ";
    out += line.toStdString();
  }
  return out;
}

// CRLF whatever the source's own line type, as textLines accepts any break.
std::string CfgFileText(const QStringList& lines) {
  std::string out;
  for (const QString& line : lines) out += line.toStdString() + "\r\n";
  return out;
}

// Copies the other files' sections and puts this file's at the end, so a save moves it behind
// them: from sections A, B and C, saving B gives A, C, B.
std::string ProjectCfgText(std::string_view oldText, const QString& filePart, const QStringList& lines) {
  const QString header = "[" + filePart + "]";
  std::string out;
  bool skipping = false;
  for (const QString& line : textLines(oldText)) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) {
      // The name is compared with its case. Lines are dropped until the next header, and a second
      // section of the same name is dropped too.
      if (trimmed == header) {
        skipping = true;
        continue;
      }
      // Leaves one empty line where the old section stood. Blank lines of the old text are not
      // copied, so these do not pile up over many saves.
      if (skipping) out += "\r\n";
      skipping = false;
    }
    if (skipping || trimmed.isEmpty()) continue;
    out += line.toStdString() + "\r\n";
  }
  out += header.toStdString();
  for (const QString& line : lines) out += "\r\n  " + line.toStdString();
  return out;
}

// Appended, not exchanged for the extension, so "main.a" and "main.b" get separate files.
QString CfgFilePath(const QString& sourcePath) { return sourcePath + ".cfg"; }
QString ProjectCfgFilePath(const QString& sourcePath) { return FolderPart(sourcePath) + "project.cfg"; }

SettingsOutput SaveSourceSettings(const SourceFile& source, bool isCode, bool forCopy, const OptionsSettings& s,
                                  const EditorSnapshot& editor) {
  SettingsOutput out;
  const int mode = s.SaveSettingsMode;
  // Mode 3 saves nothing, and in mode 0 a file that is not code gets no block, as the lines would
  // become part of its content. A copy ignores the mode and gets a block with CRLF breaks.
  if (!forCopy && (mode == 3 || (mode == 0 && !isCode))) return out;
  const QStringList lines = BuildOptionLines(source, isCode, forCopy, s, editor);
  if (forCopy || mode == 0) {
    out.block = InSourceBlock(lines, forCopy ? 0 : source.NewLineType);
  } else if (source.IsProject == 0 && mode == 1) {
    out.sideFilePath = CfgFilePath(source.FileName);
    out.sideFileText = CfgFileText(lines);
  } else if (source.IsProject == 0 && mode == 2) {
    out.sideFilePath = ProjectCfgFilePath(source.FileName);
    // The old text is read at the moment of saving, so sections written for other sources since
    // this one was loaded are kept.
    out.sideFileText = ProjectCfgText(readBytes(out.sideFilePath), FilePart(source.FileName), lines);
  }
  return out;
}

bool WriteSideFile(const SettingsOutput& output, QString* error) {
  // No path means that there is nothing to write, which counts as success.
  if (output.sideFilePath.isEmpty()) return true;
  std::string reason;
  if (os::writeFileAtomic(output.sideFilePath.toStdString(), output.sideFileText, &reason)) return true;
  if (error) *error = QString::fromStdString(reason);
  return false;
}

// Walks up from the end over blank lines and lines starting with ";" until it meets the head.
// Returns where the code ends, or npos with `lines` empty when another kind of line, the buffer's
// first line or the line limit comes before the head.
size_t FindInSourceBlock(std::string_view b, QStringList& lines) {
  lines.clear();
  QStringList stored;  // bottom line first
  size_t end = b.size();
  while (end > 0) {
    size_t p = end;
    while (p > 0 && !isBreak(b[p - 1])) --p;
    if (p == 0) break;  // the first line is never part of a block
    // Of a CRLF this is the LF. The next turn then finds an empty piece between the CR and the LF,
    // which the test for empty lines skips.
    const size_t lineBreak = p - 1;
    QString line = decode(b.substr(p, end - p));
    int lead = 0;
    while (lead < line.size() && line[lead] == QLatin1Char(' ')) ++lead;
    line.remove(0, lead);
    end = lineBreak;
    if (line.isEmpty()) continue;
    if (line.startsWith(QLatin1String("; IDE Options"))) {
      stored << line.mid(1);
      // Turned back to file order, which matters where ParseOptionLines appends or lets a later
      // line win.
      for (auto it = stored.crbegin(); it != stored.crend(); ++it) lines << *it;
      size_t code = lineBreak;
      // Takes both halves of a CRLF but just one of two equal breaks, as the other belongs to the
      // code. In "a\r\n; IDE Options" the LF is at 2 and the CR at 1, so the code ends at 1, right
      // after "a".
      if (code > 0 && isBreak(b[code - 1]) && b[code - 1] != b[code]) --code;
      return code;
    }
    if (!line.startsWith(QLatin1Char(';')) || stored.size() >= kMaxOptionLines) break;
    stored << line.mid(1);
  }
  return std::string_view::npos;
}

// Applies the lines to r and puts editor state such as the cursor and the folds in `state`. Fields
// not cleared at the top keep the caller's value unless a line names them.
void ParseOptionLines(SourceFile& r, const QStringList& lines, ReadState& state) {
  state.markers.clear();
  for (QString& v : r.VersionField) v.clear();
  r.ResourceCount = 0;
  // ReadSourceSettings may have preset some of these to on; once there are lines to read, an
  // absent flag means off.
  r.EnableXP = r.DPIAware = r.DllProtection = r.SharedUCRT = r.EnableWayland = 0;
  r.UnknownIDEOptionsList.clear();
  r.IncludeVersionInfo = 0;
  r.Watchlist.clear();
  // The count goes back to 0 because constants are appended below; without this a reload would add
  // them to the earlier ones.
  r.ConstantCount = 0;
  for (QString& c : r.Constants) c.clear();
  r.ConstantEnabled.fill(0);
  QString format;
  bool formatSeen = false;
  const QString folder = FolderPart(r.FileName);

  for (const QString& given : lines) {
    // A stray byte-order mark before a line is not part of it: a side file's reader drops one
    // at its start, so a line read with it would read back as another.
    QString line = given.trimmed();
    while (line.startsWith(QChar(0xFEFF))) line = line.mid(1).trimmed();
    // Split at the first sign only, so "Constant = #A=1" keeps "#A=1" as its value. Keys are
    // compared in capitals, so their case does not matter.
    const int eq = line.indexOf(QLatin1Char('='));
    const QString key = noTabs(eq < 0 ? line : line.left(eq)).toUpper();
    const QString value = eq < 0 ? QString() : noTabs(line.mid(eq + 1));
    const int val = leadingNumber(value);
    // An older name of the optimiser's key.
    if (const TargetKey* k = PlainSettingsKey(key == "OPTIMIZEJS" ? QStringLiteral("Optimizer") : key)) {
      switch (k->kind) {
        case SettingKind::Text: r.*k->text = value; break;
        case SettingKind::Path: r.*k->text = pathValue(value); break;
        // A flag is on by being present; whatever value follows it is not looked at.
        case SettingKind::Flag: r.*k->number = 1; break;
        default: r.*k->number = val; break;
      }
      continue;
    }
    // This head line is what tells ReadSourceSettings that settings were found.
    if (key == "IDE OPTIONS") state.found = true;
    else if (key == "DISABLEDEBUGGER") r.EnableDebugger = 0;
    else if (key == "CPU") r.CPU = val;
    else if (key == "HIDEERRORLOG") r.ErrorLog = 0;
    else if (key == "EXECUTABLE") r.Executable = folder.isEmpty() ? pathValue(value) : ResolvePath(folder, value);
    else if (key == "EXECUTABLEFORMAT") {
      // Kept for after the loop, so that lines without this key set the format back to 0.
      format = value.toUpper();
      formatSeen = true;
    } else if (key == "USEICON") {
      r.UseIcon = 1;
      r.Icon = pathValue(value);
    } else if (key == "USEMAINFILE") {
      r.UseMainFile = 1;
      r.MainFile = pathValue(value);
    } else if (key == "CURSORPOSITION") state.cursorPosition = val;
    else if (key == "CURSORCOLUMN") state.cursorColumn = val;
    else if (key == "FIRSTLINE") state.firstLine = val;
    else if (key == "FOLDING") state.foldStates = value;
    else if (key == "MARKERS") state.markers = QString(value).remove(QLatin1Char(' '));
    else if (key == "ENABLEDTOOLS") r.EnabledTools = value.toUpper().remove(QLatin1Char(' '));
    else if (key == "COMPILER") {
      r.CustomCompiler = 1;
      r.CompilerVersion = value;
    } else if (key == "ENABLECOMPILECOUNT" || key == "DISABLECOMPILECOUNT") {
      // One branch serves both keys: the prefix gives the switch, and the count is kept either
      // way.
      r.EnableCompileCount = key.startsWith(QLatin1String("ENABLE"));
      r.CompileCount = val;
    } else if (key == "ENABLEBUILDCOUNT" || key == "DISABLEBUILDCOUNT") {
      r.EnableBuildCount = key.startsWith(QLatin1String("ENABLE"));
      r.BuildCount = val;
    } else if (key == "DEBUGGER") {
      const QString v = value.toUpper();
      r.CustomDebugger = 1;
      // A name that is not known here counts as 1, which is written as "IDE".
      r.DebuggerType = v == "STANDALONE" ? 2 : v == "CONSOLE" ? 3 : 1;
    } else if (key == "WARNINGS") {
      const QString v = value.toUpper();
      r.CustomWarning = 1;
      r.WarningMode = v == "IGNORE" ? 0 : v == "ERROR" ? 2 : 1;
    } else if (key == "ENABLEPURIFIER" || key == "DISABLEPURIFIER") {
      r.EnablePurifier = key.startsWith(QLatin1String("ENABLE"));
      r.PurifierGranularity = value;
    } else if (key == "CONSTANT" || key == "CONSTANTOFF") {
      // Constants beyond the limit are dropped, which keeps the index inside both arrays.
      if (r.ConstantCount < kMaxConstants) {
        r.Constants[r.ConstantCount] = value;
        r.ConstantEnabled[r.ConstantCount] = key == "CONSTANT";
        ++r.ConstantCount;
      }
    } else if (key == "ADDRESOURCE") {
      if (r.ResourceCount < kMaxResources) r.Resources[r.ResourceCount++] = pathValue(value);
    } else if (key == "WATCHLIST") {
      // Joins a list the writer had spread over lines: "a;b" and then "c" become "a;b;c".
      if (!r.Watchlist.isEmpty()) r.Watchlist += ";";
      r.Watchlist += QString(value).remove(QLatin1Char(' '));
    } else if (key.isEmpty() || key == "FOLDLINES") {
    } else if (key.startsWith(QLatin1String("VERSIONFIELD"))) {
      // 12 is the length of the prefix. The digits are checked apart because leadingNumber would
      // take "" as 0 and "3x" as 3. A bad or too large index is dropped, not kept as an unknown
      // line.
      const QString rest = key.mid(12);
      bool digits = !rest.isEmpty();
      for (QChar c : rest) digits = digits && c.isDigit();
      const int k = leadingNumber(rest);
      if (digits && k >= 0 && k < kVersionFields) r.VersionField[k] = value;
    } else if (!line.startsWith(QLatin1String("IDE Options")) &&
               !("; " + line).contains(QLatin1String("; eof"), Qt::CaseInsensitive)) {
      // Written back, such a line would be read as the block's head and cut off the lines above
      // it, or, at the end of the source, make the whole block read as the old format.
      r.UnknownIDEOptionsList << line;
    }
  }
  // The shared library goes by a different name on each of three systems; a name not listed counts
  // as 0.
  r.ExecutableFormat = !formatSeen ? 0
                       : format == "CONSOLE" ? 1
                       : (format == "SHARED DLL" || format == "SHARED .SO" || format == "SHARED .DYLIB") ? 2
                                                                                                         : 0;
}

// Reads the older block, where "=" joins key and value without spaces, walking up from the end of
// the buffer. Here only LF parts lines, with a CR before it removed. When npos is returned, r and
// `state` are untouched.
size_t ReadOldFormatBlock(SourceFile& r, std::string_view b, const OptionsSettings& s, ReadState& state) {
  static const char* const flags[] = {"; EOF", "; EnableAsm", "; EnableXP", "; EnableWayland", "; EnableOnError",
                                      "; DisableDebugger"};
  static const char* const prefixes[] = {"; Executable=", "; ExecutableFormat=", "; CommandLine=", "; UseIcon=",
                                         "; UseMainFile=", "; CPU=", "; CursorPosition=", "; FirstLine=",
                                         "; SubSystem=", "; Folding="};
  // Flags must match the whole line and valued keys its start, both with their case. A line that
  // fits neither, an empty one included, ends the walk.
  auto recognised = [&](const QString& line) {
    for (const char* f : flags)
      if (line == QLatin1String(f)) return true;
    for (const char* p : prefixes)
      if (line.startsWith(QLatin1String(p))) return true;
    return false;
  };
  // The walk first, the lines applied only once it met "; EOF": else it read the end of a new
  // block whose value holds "; eof", and that block is to be read whole.
  QStringList lines;  // bottom line first
  bool ended = false;
  size_t end = b.size();
  // Moves up with each accepted line: in "x\r\n; EOF" that line starts at 3 with the CR at 1, so
  // the code ends at 1.
  size_t codeEnd = b.size();
  for (;;) {
    size_t p = end;
    while (p > 0 && b[p - 1] != '\n') --p;
    std::string_view raw = b.substr(p, end - p);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    QString line = decode(raw);
    if (!recognised(line)) break;
    ended = ended || line == "; EOF";
    lines << std::move(line);
    // The code ends with the line above; the break between them goes with the block.
    codeEnd = p == 0 ? 0 : (p >= 2 && b[p - 2] == '\r' ? p - 2 : p - 1);
    // The whole buffer was options; going on, p - 1 would wrap round to a huge offset.
    if (p == 0) break;
    end = p - 1;
  }
  if (!ended) return std::string_view::npos;
  QString format;
  bool formatSeen = false;
  // These run from the bottom up, so of two lines with the same key the upper one is applied last
  // and wins.
  for (const QString& line : lines) {
    auto after = [&](const char* prefix) -> std::optional<QString> {
      if (!line.startsWith(QLatin1String(prefix))) return std::nullopt;
      return line.mid(int(strlen(prefix)));
    };
    if (line == "; EnableAsm") r.EnableAsm = 1;
    else if (line == "; EnableXP") r.EnableXP = 1;
    else if (line == "; EnableWayland") r.EnableWayland = 1;
    else if (line == "; EnableOnError") r.EnableOnError = 1;
    else if (line == "; DisableDebugger") r.EnableDebugger = 0;
    else if (auto v = after("; Executable=")) r.Executable = pathValue(*v);
    else if (auto v = after("; ExecutableFormat=")) {
      format = *v;
      formatSeen = true;
    } else if (auto v = after("; CommandLine=")) r.CommandLine = *v;
    else if (auto v = after("; UseIcon=")) {
      r.UseIcon = 1;
      r.Icon = pathValue(*v);
    } else if (auto v = after("; UseMainFile=")) {
      r.UseMainFile = 1;
      r.MainFile = pathValue(*v);
    } else if (auto v = after("; CPU=")) r.CPU = leadingNumber(*v);
    else if (auto v = after("; CursorPosition=")) state.cursorPosition = leadingNumber(*v) + 1;
    else if (auto v = after("; FirstLine=")) state.firstLine = leadingNumber(*v);
    else if (auto v = after("; Folding=")) state.foldStates = *v;
  }
  // The case has to match here, unlike in ParseOptionLines, and any other word leaves the field as
  // it was.
  if (formatSeen) {
    if (format == "Windows" || format == "Linux" || format == "MacOS") r.ExecutableFormat = 0;
    else if (format == "Console") r.ExecutableFormat = 1;
    else if (format == "Shared Dll") r.ExecutableFormat = 2;
  }
  // Keeps ReadSourceSettings from putting the defaults over what was just read.
  state.found = true;
  // A SubSystem line lets the walk go on, but its value is not taken; this field and the error log
  // come from the defaults.
  r.SubSystem = s.defaults.SubSystem;
  r.ErrorLog = s.defaults.ShowErrorLog;
  return codeEnd;
}

QStringList ReadCfgFile(const QString& sourcePath) {
  const std::string bytes = readBytes(CfgFilePath(sourcePath));
  QStringList lines = textLines(bytes);
  // Lines past the limit are ignored, so the head must be within it to be seen.
  if (lines.size() > kMaxOptionLines) lines = lines.mid(0, kMaxOptionLines);
  return hasContent(lines) ? lines : QStringList();
}

QStringList ReadProjectCfgSection(const QString& sourcePath) {
  const std::string bytes = readBytes(ProjectCfgFilePath(sourcePath));
  const QString header = "[" + FilePart(sourcePath) + "]";
  QStringList out;
  bool inside = false;
  for (const QString& line : textLines(bytes)) {
    const QString trimmed = line.trimmed();
    if (!inside) {
      // Lines above the header are passed over. The first section of that name is the one read;
      // its indent stays, as ParseOptionLines trims each line.
      inside = trimmed == header;
      continue;
    }
    if (trimmed.startsWith(QLatin1Char('[')) || out.size() >= kMaxOptionLines) break;
    out << line;
  }
  return hasContent(out) ? out : QStringList();
}

// Past the early return, the old format is tried first whatever the mode. Then mode 0 looks in the
// source, the own .cfg and project.cfg, mode 1 in the own .cfg, project.cfg and the source, and
// mode 2 in project.cfg, the own .cfg and the source. With reloadMode 1 the block in the source is
// the one place looked at. Settings from a side file leave the whole buffer as code.
size_t ReadSourceSettings(SourceFile& r, std::string_view buffer, int reloadMode, const OptionsSettings& s,
                          ReadState& state) {
  const int mode = s.SaveSettingsMode;
  state = ReadState{};
  // r keeps its values, and a block in the text stays part of the code.
  if (mode == 3 && reloadMode == 0) return buffer.size();
  if (reloadMode == 0) {
    // Presets for a first load; a reload starts from the values r holds. The debugger and the
    // error log start as on because blocks note when they are off.
    r.EnableDebugger = 1;
    r.ErrorLog = 1;
    r.EnableAsm = r.EnableThread = 0;
    // Stays on for an old-format block that does not mention it, as ReadOldFormatBlock clears
    // nothing; ParseOptionLines clears it before reading. DPIAware works the same way.
    r.EnableXP = 1;
    r.EnableWayland = r.EnableAdmin = r.EnableUser = 0;
    r.DPIAware = 1;
    r.DllProtection = r.SharedUCRT = r.EnableOnError = 0;
    r.IncludeVersionInfo = 0;
    r.ConstantCount = 0;
    r.LineCount = 0;
    r.CustomDebugger = 0;
    r.DebuggerType = 1;
    r.CustomWarning = 0;
    r.WarningMode = 1;
    r.CustomCompiler = 0;
    r.EnablePurifier = 0;
    r.PurifierGranularity.clear();
    // Options a new source takes from the preferences: the block says whether they are on,
    // or a setting switched off would come back on with every load.
    r.Optimizer = r.CPU = 0;
    r.SubSystem.clear();
    r.EnableExeConstant = r.EnableBuildCount = r.EnableCompileCount = r.CompileSourceDirectory = 0;
  }
  size_t code = buffer.size();
  auto inSource = [&]() {
    QStringList lines;
    const size_t n = FindInSourceBlock(buffer, lines);
    if (n == std::string_view::npos) return false;
    ParseOptionLines(r, lines, state);
    code = n;
    return true;
  };
  // true reads the source's own .cfg, false its section in project.cfg. No lines, or blank ones,
  // count as not found, and the next place gets its turn.
  auto sideFile = [&](bool cfg) {
    const QStringList lines = cfg ? ReadCfgFile(r.FileName) : ReadProjectCfgSection(r.FileName);
    if (lines.isEmpty()) return false;
    ParseOptionLines(r, lines, state);
    return true;
  };
  // Without a file name there is no path from which to build a side file's name.
  const bool named = !r.FileName.isEmpty();
  // Looking at the last 20 bytes first spares most buffers the walk. Case is ignored here, but
  // ReadOldFormatBlock wants a line that is exactly "; EOF", so a value that merely holds the text
  // is turned down there.
  std::string_view tail = buffer.size() > 20 ? buffer.substr(buffer.size() - 20) : std::string_view();
  size_t old = std::string_view::npos;
  if (buffer.size() > 20 && os::toLowerAscii(tail).find("; eof") != std::string::npos)
    old = ReadOldFormatBlock(r, buffer, s, state);
  if (old != std::string_view::npos) {
    code = old;
  } else if (reloadMode == 1 || mode == 0) {
    if (!inSource() && reloadMode == 0 && named && !sideFile(true)) sideFile(false);
  } else if (mode == 1) {
    if (!(named && (sideFile(true) || sideFile(false)))) inSource();
  } else if (mode == 2) {
    if (!(named && (sideFile(false) || sideFile(true)))) inSource();
  }
  // Tests for the head, not for lines: a side file without an "IDE Options" line is parsed, and
  // then the defaults go over the fields they cover. The same happens on a reload that finds no
  // block.
  if (!state.found) {
    ApplyDefaultCompileOptions(r, s.defaults);
    r.ErrorLog = s.defaults.ShowErrorLog;
  }
  return code;
}

}  // namespace tw::ide
