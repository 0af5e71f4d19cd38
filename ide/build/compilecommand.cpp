/*
 * Turns a target's settings into the text lines the compiler reads, names the temporary output and
 * updates a stored compile count on disk. CompilerLines gathers the lines; SendCompilerConstants
 * adds to it after expanding environment variables and version tokens, and BuildCompileCommand
 * makes the COMPILE line as one string. Fields are separated by tabs and lines end the message, so
 * values from the user go through a check, while text assembled here is added raw.
 * WriteCompileCount stands apart: it edits one entry in a settings file and leaves the other bytes
 * as they were.
 */
#include "compilecommand.h"

#include "buildtext.h"
#include "compiletarget.h"
#include "os/files.h"
#include "os/process.h"

#include <QFileInfo>

namespace tw::ide {

namespace {

bool HoldsLineBreakOrTab(const QString& value) {
  return value.contains('\t') || value.contains('\r') || value.contains('\n');
}

// A path without "/" comes back whole, since lastIndexOf gives -1 and the cut then starts at 0.
QString FilePartOf(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

// The editor's identifier characters below 255: letters, digits, "_" and the Latin-1 letters.
bool IsIdentifierChar(QChar c) {
  const char16_t u = c.unicode();
  if (u >= 255) return false;
  if (u == '_' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) return true;
  // 215 and 247 are the multiplication and division signs, which sit among the Latin-1 letters.
  return u >= 192 && u != 215 && u != 247;
}

// Parallel to CompileTarget::VersionField: name i belongs to field i, so a change of order here
// would send values under the wrong constants.
constexpr const char* kVersionConstantNames[15] = {
    "FileVersionNumeric", "ProductVersionNumeric", "CompanyName",      "ProductName",    "ProductVersion",
    "FileVersion",        "FileDescription",       "InternalName",     "OriginalFilename", "LegalCopyright",
    "LegalTrademarks",    "PrivateBuild",          "SpecialBuild",     "Email",          "Website",
};

}  // namespace

void CompilerLines::setting(const QString& key, const QString& value) {
  if (!value.isEmpty()) line(key, value);
}

// Collecting goes on after a refusal, so the caller must ask ok() before sending; otherwise the
// refused line would just be absent.
void CompilerLines::line(const QString& key, const QString& value) {
  if (HoldsLineBreakOrTab(value)) {
    if (refused_.isEmpty()) refused_ = key;
    return;
  }
  lines_ << key + '\t' + value;
}

QString SystemEnvironment(const QString& name) {
  return QString::fromStdString(os::getEnv(name.toStdString()).value_or(std::string()));
}

// The app kinds exclude one another, and the first match decides which debugger setting counts.
// The forced switches of CompileSwitches matter only in the last branch, outside export mode.
QString BuildCompileCommand(const CompileTarget& t, const CompileSwitches& s) {
  QString c = QStringLiteral("COMPILE\tPROGRESS\tWARNINGS");
  auto add = [&c](bool on, const char* word) {
    if (on) c += '\t' + QLatin1String(word);
  };
  add(t.EnableThread, "THREAD");
  add(t.Optimizer, "OPTIMIZER");
  if (t.AppKind == 1) {
    add(true, "IOS");
    add(t.iOSAppFullScreen, "FULLSCREEN");
    add(t.iOSAppAutoUpload, "DEPLOY");
    add(t.iOSAppEnableDebugger, "DEBUGGER");
    add(t.iOSAppKeepAppDirectory, "KEEPAPPDIR");
  } else if (t.AppKind == 2) {
    add(true, "ANDROID");
    add(t.AndroidAppFullScreen, "FULLSCREEN");
    add(t.AndroidAppAutoUpload, "DEPLOY");
    add(t.AndroidAppEnableDebugger, "DEBUGGER");
    add(t.AndroidAppKeepAppDirectory, "KEEPAPPDIR");
    add(t.AndroidAppInsecureFileMode, "INSECUREFILEMODE");
  } else if (s.exportMode) {
    add(t.WebAppEnableDebugger, "DEBUGGER");
  } else {
    // Forcing off wins over both the target's setting and forcing on.
    add((t.EnableDebugger || s.debuggerForcedOn) && !s.debuggerForcedOff, "DEBUGGER");
  }
  add(t.EnableOnError, "ONERROR");
  add(t.DPIAware, "DPIAWARE");
  add(t.EnableXP, "XPSKIN");
  add(t.DllProtection, "DLLPROTECTION");
  add(t.SharedUCRT, "SHAREDUCRT");
  // At most one of the two words is sent; EnableAdmin hides EnableUser.
  if (t.EnableAdmin) add(true, "ADMINISTRATOR");
  else add(t.EnableUser, "USER");
  // The empty slot 0 lets the CPU setting serve as the index: 4 gives "SSE". Zero or a value above
  // 5 adds no word.
  static constexpr const char* kCpu[] = {nullptr, "DYNAMICCPU", "MMX", "3DNOW", "SSE", "SSE2"};
  if (t.CPU >= 1 && t.CPU <= 5) add(true, kCpu[t.CPU]);
  add(s.checkSyntax, "CHECKSYNTAX");
  return c;
}

// Copies the text and swaps each token in a single pass, so a "$" inside a variable's value is not
// expanded again. With HOME set to "/home/u", "$HOME/x" ends its name at "/" and gives
// "/home/u/x". A "$" with no name after it is dropped: "5$ a" becomes "5 a".
QString ExpandEnvironmentTokens(const QString& text, const EnvironmentLookup& lookup) {
  QString out;
  for (qsizetype i = 0; i < text.size();) {
    if (text[i] != '$') {
      out += text[i++];
      continue;
    }
    qsizetype end = i + 1;
    while (end < text.size() && IsIdentifierChar(text[end])) ++end;
    const QString name = text.mid(i + 1, end - i - 1);
    if (!name.isEmpty()) out += lookup(name);
    i = end;
  }
  return out;
}

QString ExpandVersionFieldTokens(const QString& text, const CompileTarget& t, const QDateTime& now) {
  QString s = text;
  s.replace(QStringLiteral("%OS"), QStringLiteral("Linux"), Qt::CaseInsensitive);
  s.replace(QStringLiteral("%SOURCE"), FilePartOf(t.FileName), Qt::CaseInsensitive);
  s.replace(QStringLiteral("%EXECUTABLE"), FilePartOf(t.Executable), Qt::CaseInsensitive);
  s.replace(QStringLiteral("%COMPILECOUNT"), QString::number(t.CompileCount), Qt::CaseSensitive);
  s.replace(QStringLiteral("%BUILDCOUNT"), QString::number(t.BuildCount), Qt::CaseSensitive);
  const QDate d = now.date();
  const QTime time = now.time();
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  // Has to come before "%yy", which would otherwise match the first half of "%yyyy". For the year
  // 2031 the long token gives 2031 and the short one 31.
  s.replace(QStringLiteral("%yyyy"), QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')), Qt::CaseInsensitive);
  s.replace(QStringLiteral("%yy"), two(d.year() % 100), Qt::CaseInsensitive);
  s.replace(QStringLiteral("%mm"), two(d.month()), Qt::CaseInsensitive);
  s.replace(QStringLiteral("%dd"), two(d.day()), Qt::CaseInsensitive);
  s.replace(QStringLiteral("%hh"), two(time.hour()), Qt::CaseInsensitive);
  s.replace(QStringLiteral("%ii"), two(time.minute()), Qt::CaseInsensitive);
  s.replace(QStringLiteral("%ss"), two(time.second()), Qt::CaseInsensitive);
  return s;
}

void SendCompilerConstants(CompilerLines& lines, const CompileTarget& t, bool creatingExecutable,
                           const EnvironmentLookup& lookup, const QDateTime& now) {
  if (t.EnableExeConstant)
    lines.raw(QStringLiteral("CONSTANT\tQV_Editor_CreateExecutable=") + (creatingExecutable ? "1" : "0"));
  if (t.EnableCompileCount) lines.raw("CONSTANT\tQV_Editor_CompileCount=" + QString::number(t.CompileCount));
  if (t.EnableBuildCount) lines.raw("CONSTANT\tQV_Editor_BuildCount=" + QString::number(t.BuildCount));
  if (t.IncludeVersionInfo) {
    for (int i = 0; i < 15; ++i)
      lines.line(QStringLiteral("CONSTANT"), "QV_Editor_" + QLatin1String(kVersionConstantNames[i]) + "=" +
                                                 ExpandVersionFieldTokens(t.VersionField[i], t, now));
  }
  // The count is bounded by kMaxConstants as well, so a larger stored count cannot run past the
  // arrays.
  for (int i = 0; i < t.ConstantCount && i < kMaxConstants; ++i) {
    if (!t.ConstantEnabled[i]) continue;
    // Expansion comes before the search for "=", so a variable's value may itself supply the "=".
    // Text that still has none is skipped.
    const QString text = ExpandEnvironmentTokens(t.Constants[i], lookup);
    const qsizetype eq = text.indexOf('=');
    if (eq < 0) continue;
    // With HOME as "/home/u", the entry #Path = "$HOME/x" yields the name Path; the value loses
    // its leading blank and then its quotes, which sends Path=/home/u/x.
    const QString name = text.left(eq).remove('#').trimmed();
    QString value = text.mid(eq + 1);
    qsizetype lead = 0;
    while (lead < value.size() && (value[lead] == ' ' || value[lead] == '\t')) ++lead;
    value = value.mid(lead);
    if (value.startsWith('"')) value.remove(0, 1);
    if (value.endsWith('"')) value.chop(1);
    lines.line(QStringLiteral("CONSTANT"), name + "=" + value);
  }
}

QString TemporaryOutputPath(const CompileTarget& t, const QString& temporaryFolder) {
  // File names are appended directly, so the temporary folder has to be passed with its closing
  // "/".
  const QString folder = t.CompileSourceDirectory && !t.FileName.isEmpty() ? FolderOf(t.FileName) : temporaryFolder;
  for (int n = 0; n <= 10000; ++n) {
    const QString path = folder + "Tarnwick_Compilation" + QString::number(n) + ".html";
    if (!os::pathExists(path.toStdString())) return path;
  }
  return {};
}

QString ScriptNameOf(const QString& htmlPath) {
  QString name = FilePartOf(htmlPath);
  // Only a lower case ".html" is cut; any other name keeps its ending and gets ".js" after it.
  if (name.endsWith(QLatin1String(".html"))) name.chop(5);
  return name + ".js";
}

namespace {

// The lines of a file with their own line ends, so that a rewrite changes one line only.
struct FileLine {
  std::string text;
  std::string end;
};
// CR LF counts as one end, a lone CR or LF as another. "a\r\nb" gives "a" with "\r\n" and "b" with
// an empty end; a final line break adds no empty line after it. Joining every text and end
// restores the input.
std::vector<FileLine> SplitKeepingEnds(const std::string& bytes) {
  std::vector<FileLine> out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t j = bytes.find_first_of("\r\n", i);
    if (j == std::string::npos) {
      out.push_back({bytes.substr(i), {}});
      break;
    }
    const std::size_t endLength = bytes[j] == '\r' && j + 1 < bytes.size() && bytes[j + 1] == '\n' ? 2 : 1;
    out.push_back({bytes.substr(i, j - i), bytes.substr(j, endLength)});
    i = j + endLength;
  }
  return out;
}

// Changes ASCII letters only, byte for byte, so a position found in the result is valid in the
// original string as well.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string Trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

bool Fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

// Reads the whole file, builds the new contents in memory and writes only after the entry was
// found, so each earlier failure leaves the file alone. A mode other than 0, 1 or 2 succeeds
// without touching anything.
bool WriteCompileCount(const QString& mainFile, int settingsMode, int count, QString* error) {
  const std::string number = std::to_string(count);
  std::string path;
  std::string bytes;
  std::string reason;
  if (settingsMode == 0) path = mainFile.toStdString();
  else if (settingsMode == 1) path = mainFile.toStdString() + ".cfg";
  else if (settingsMode == 2) path = FolderOf(mainFile).toStdString() + "project.cfg";
  else return true;  // this mode keeps no count
  if (!os::readFile(path, bytes, &reason)) return Fail(error, QString::fromStdString(reason));

  std::string out;
  if (settingsMode == 0) {
    // The file's newline is the first one in it.
    const std::size_t first = bytes.find_first_of("\r\n");
    if (first == std::string::npos) return Fail(error, mainFile + ": no settings block");
    const std::string newline = bytes[first] == '\n'                                       ? "\n"
                                : first + 1 < bytes.size() && bytes[first + 1] == '\n' ? "\r\n"
                                                                                       : "\r";
    // The leading newline makes the marker count only at the start of a line, and the entry is
    // searched from there on, so the same word in the program's code above is not hit.
    const std::size_t marker = bytes.find(newline + "; IDE Options");
    if (marker == std::string::npos) return Fail(error, mainFile + ": no settings block");
    const std::string upper = Upper(bytes);
    const std::size_t entry = upper.find("ENABLECOMPILECOUNT", marker);
    if (entry == std::string::npos) return Fail(error, mainFile + ": no EnableCompileCount entry");
    std::size_t end = bytes.find_first_of("\r\n", entry);
    if (end == std::string::npos) end = bytes.size();
    // Replaces from the entry's name to the end of its line and keeps what stands before it: ";
    // EnableCompileCount = 7" with a count of 8 becomes "; EnableCompileCount = 8".
    out = bytes.substr(0, entry) + "EnableCompileCount = " + number + bytes.substr(end);
  } else {
    std::vector<FileLine> lines = SplitKeepingEnds(bytes);
    const std::string section = "[" + Upper(FilePartOf(mainFile).toStdString()) + "]";
    // A ".cfg" file belongs wholly to one source. In "project.cfg" each header line switches this
    // on or off, so the search ends at the next section.
    bool inSection = settingsMode == 1;
    bool replaced = false;
    for (FileLine& l : lines) {
      const std::string trimmed = Trimmed(l.text);
      if (settingsMode == 2 && !trimmed.empty() && trimmed[0] == '[') {
        inSection = Upper(trimmed) == section;
        continue;
      }
      // Only the first entry is rewritten; a repeated one stays as it is.
      if (inSection && !replaced && Upper(l.text).find("ENABLECOMPILECOUNT") != std::string::npos) {
        l.text = (settingsMode == 2 ? "  EnableCompileCount = " : "EnableCompileCount = ") + number;
        replaced = true;
      }
    }
    if (!replaced) return Fail(error, QString::fromStdString(path) + ": no EnableCompileCount entry");
    for (const FileLine& l : lines) out += l.text + l.end;
  }
  if (!os::writeFileAtomic(path, out, &reason)) return Fail(error, QString::fromStdString(reason));
  return true;
}

}  // namespace tw::ide
