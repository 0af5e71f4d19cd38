/*
 * Reads a project document into ProjectState and its targets, and writes both back together with
 * content the reader does not know. ReadProjectBytes and ParseProjectDocument yield the tree,
 * CheckProjectVersion judges its version, and ReadProject takes the values and stores the parsed
 * elements in the Kept fields. BuildProjectDocument writes fresh elements and passes them to
 * finish with their kept counterparts. The knownAt table decides what is carried over, so a name
 * added to reader and writer must be added there too, or it is written twice. ReadProjectName
 * takes a shorter way through expat.
 */
#include "projectio.h"

#include "catalog.h"
#include "compiletarget.h"
#include "filemonitor.h"
#include "filenames.h"
#include "os/files.h"
#include "sourcetext.h"
#include "utilities.h"

#include <expat.h>

#include <QDateTime>
#include <cstring>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace tw::ide {

const QString kProjectNamespace = QStringLiteral("urn:tarnwick:project");

namespace {

using Names = std::set<QString>;

// Element and attribute names the reader knows at one place of the document; the rest is kept.
struct Known {
  Names attributes;
  Names children;
};

// A place is a path such as "config/options". A place that is not in the table gives an empty
// entry, so all that was kept there counts as unknown and is carried over.
const Known& knownAt(const QString& place) {
  static const std::map<QString, Known> table = [] {
    std::map<QString, Known> t;
    t["project"] = {{"xmlns", "version", "creator", "minversion"}, {"section"}};
    t["config"] = {{"name", "minversion"}, {"options", "comment", "buildwindow"}};
    t["data"] = {{"name", "minversion"}, {"explorer", "log", "lastopen"}};
    t["files"] = {{"name", "minversion"}, {"file"}};
    t["targets"] = {{"name", "minversion"}, {"target"}};
    t["config/options"] = {{"closefiles", "openmode", "name"}, {}};
    t["config/comment"] = {{}, {}};
    t["config/buildwindow"] = {{"autoclose"}, {}};
    t["data/explorer"] = {{"view", "pattern"}, {}};
    t["data/log"] = {{"show"}, {}};
    t["data/lastopen"] = {{"date", "user", "host"}, {}};
    t["file"] = {{"name"}, {"config", "fingerprint"}};
    t["file/config"] = {{"load", "scan", "panel", "warn", "lastopen", "sortindex", "panelstate"}, {}};
    t["file/fingerprint"] = {{"md5"}, {}};
    // A target's elements come from the project-key column of the compile options.
    Known& target = t["target"];
    // A key reads element/attribute: "format/cpu" makes "format" a known child of the target and
    // "cpu" a known attribute at "target/format". The reference to the target's entry survives the
    // insertions, because std::map does not move its nodes.
    for (const TargetKey& k : CompileTargetKeys()) {
      const QString key = QString::fromLatin1(k.projectKey);
      const qsizetype slash = key.indexOf('/');
      if (slash < 0) continue;
      const QString element = key.left(slash), attribute = key.mid(slash + 1);
      if (element == QLatin1String("target")) {
        target.attributes.insert(attribute);
        continue;
      }
      if (element == QLatin1String("constant")) continue;  // inside "constants"
      target.children.insert(element);
      Known& child = t["target/" + element];
      if (element == QLatin1String("constants")) {
        child.children.insert("constant");
        t["target/constants/constant"].attributes.insert({"value", "enable"});
      } else if (element == QLatin1String("resources")) {
        child.children.insert("resource");
        t["target/resources/resource"].attributes.insert("value");
      } else if (attribute == QLatin1String("field")) {
        // The version fields are separate elements, field0 and up, but share one place, since they
        // all take the same attribute.
        for (int i = 0; i < kVersionFields; ++i) {
          child.children.insert("field" + QString::number(i));
          t["target/versioninfo/field"].attributes.insert("value");
        }
      } else if (attribute != QLatin1String("text") && attribute != QLatin1String("present")) {
        // "text" and "present" name an element's content and its mere existence, not attributes,
        // so they are not entered here.
        child.attributes.insert(attribute);
      }
    }
    // readTarget folds this attribute into the optimizer flag. Were it unknown, a save would carry
    // it over beside "optimizer" and switch a cleared flag on again at the next load.
    t["target/options"].attributes.insert("optimizejs");
    return t;
  }();
  static const Known none;
  const auto it = table.find(place);
  return it == table.end() ? none : it->second;
}

// Finds a key's row by its full name. A name that is not in the key table makes at() throw, so the
// lists in writeTarget must match that table. The map holds pointers to the rows, which therefore
// have to stay in place.
const TargetKey& keyRow(const char* projectKey) {
  static const std::unordered_map<std::string, const TargetKey*> rows = [] {
    std::unordered_map<std::string, const TargetKey*> m;
    for (const TargetKey& k : CompileTargetKeys())
      if (*k.projectKey) m.emplace(k.projectKey, &k);
    return m;
  }();
  return *rows.at(projectKey);
}

// Strings lose CR and LF and the blanks around them.
QString stringValue(const QString& raw) {
  QString s = raw;
  // Line ends go before the trimming, so that blanks next to them are trimmed as well.
  s.remove('\r');
  s.remove('\n');
  // Only spaces are trimmed; a tab at either end stays.
  qsizetype a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.mid(a, b - a);
}

// The fallback stands for a missing attribute; one that is present but empty gives an empty
// string.
QString stringAttr(const XmlElement& e, const char* name, const QString& fallback = {}) {
  const QString* v = e.attribute(name);
  return v ? stringValue(*v) : fallback;
}

int numberAttr(const XmlElement& e, const char* name, int fallback) {
  const QString* v = e.attribute(name);
  return v ? ParseNumber(*v, 0) : fallback;
}

// Any number but zero reads as 1, while the fallback is returned as it was given.
int flagAttr(const XmlElement& e, const char* name, int fallback) {
  const QString* v = e.attribute(name);
  return v ? (ParseNumber(*v, 0) != 0 ? 1 : 0) : fallback;
}

// Blanks, a sign, then decimal digits, "$" and hexadecimal or "%" and binary digits.
int orientationNumber(const QString& raw) {
  const QString s = stringValue(raw);
  qsizetype i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  // The prefix picks the base: "$1F" gives 31 and "%101" gives 5.
  if (i < s.size() && s[i] == '$') base = 16, ++i;
  else if (i < s.size() && s[i] == '%') base = 2, ++i;
  // Unsigned, so that a number with too many digits wraps around instead of overflowing a signed
  // value.
  quint32 value = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    // The first character that is no digit of the base ends the number: "12ab" gives 12.
    if (d >= base) break;
    value = value * quint32(base) + quint32(d);
  }
  return negative ? -int(value) : int(value);
}

// An empty path stays empty and does not reach ResolvePath, so an unset path can still be told
// from a set one.
QString resolveRelative(const QString& folder, const QString& path) {
  return path.isEmpty() ? QString() : ResolvePath(folder, path);
}

// The seconds already carry the local offset, so formatting them as UTC prints the wall clock. The
// seconds within the minute are lost.
QString dateText(qint64 seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

// Reverses dateText. Text of another shape gives 0, the value for no date, and so does text that
// fits the pattern but names no real day or time, such as month 13.
qint64 parseDate(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2})$"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return 0;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt());
  if (!date.isValid() || !time.isValid()) return 0;
  return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

// Takes a null element and passes the null on, so callers can look inside a section or kept
// element that may not exist without testing it first.
const XmlElement* child(const XmlElement* e, const char* name) {
  return e ? e->child(kProjectNamespace, name) : nullptr;
}

// Counts matching children only, from 0; other elements in between do not shift the number. Gives
// null past the last match.
const XmlElement* nthChild(const XmlElement* e, const char* name, int n) {
  if (!e) return nullptr;
  for (const auto& c : e->children)
    if (c->is(kProjectNamespace, name) && n-- == 0) return c.get();
  return nullptr;
}

// How the reader takes one row of the project-key column, by the element that carries it.
struct TargetRow {
  // Format, Debugger, Warnings, Present and Content are settled from the element itself. The
  // others need their attribute, and without it the target keeps its default.
  enum How { Text, Flag, Integer, Orientation, Optimizer, Source, Format, Debugger, Warnings, Present, Content };
  const TargetKey* key = nullptr;
  std::string attribute;
  How how = Text;
  bool slashes = false;   // a path: "\\" reads as "/"
  bool relative = false;  // resolved against the project folder
};

// Groups the key table by element name, so that readTarget finds all rows of an element at once: a
// key such as "format/exe" is filed under "format" with the attribute "exe".
const std::unordered_map<QString, std::vector<TargetRow>>& targetRows() {
  static const auto rows = [] {
    std::unordered_map<QString, std::vector<TargetRow>> m;
    for (const TargetKey& k : CompileTargetKeys()) {
      const std::string full = k.projectKey;
      const std::size_t slash = full.find('/');
      // A row without a member to store into is skipped, as are keys without an element part.
      if (slash == std::string::npos || (!k.text && !k.number)) continue;
      TargetRow row;
      row.key = &k;
      row.attribute = full.substr(slash + 1);
      // The first match decides, so the keys with special handling come before the general tests
      // for text and number members; a later place would let the general test take them.
      if (full == "format/exe") row.how = TargetRow::Format;
      else if (full == "debugger/type") row.how = TargetRow::Debugger;
      else if (full == "warnings/type") row.how = TargetRow::Warnings;
      else if (row.attribute == "present") row.how = TargetRow::Present;
      else if (row.attribute == "text") row.how = TargetRow::Content;
      else if (full == "temporaryexe/value") row.how = TargetRow::Source;
      else if (k.text) row.how = TargetRow::Text;
      else if (full == "export/iosapporientation" || full == "export/androidapporientation") row.how = TargetRow::Orientation;
      else if (k.kind == SettingKind::Number || full == "format/cpu" || full == "compilecount/value" || full == "buildcount/value")
        row.how = TargetRow::Integer;
      else if (full == "options/optimizer") row.how = TargetRow::Optimizer;
      else row.how = TargetRow::Flag;
      row.slashes = k.kind == SettingKind::Path || full == "inputfile/value" || full == "outputfile/value" || full == "icon/text";
      row.relative = full == "executable/value";
      m[QString::fromStdString(full.substr(0, slash))].push_back(row);
    }
    return m;
  }();
  return rows;
}

// Fills a target that still has its defaults. Lists and version fields are read by hand, the other
// elements through targetRows. Elements of another namespace are passed over and survive through
// the kept element.
void readTarget(const XmlElement& e, const QString& folder, CompileTarget& t) {
  t.Name = stringAttr(e, "name");
  t.Enabled = flagAttr(e, "enabled", 0);
  t.Default = flagAttr(e, "default", 0);
  for (const auto& c : e.children) {
    if (c->uri != kProjectNamespace) continue;
    const QString& n = c->local;
    if (n == QLatin1String("resources")) {
      // Entries past kMaxResources are ignored, which keeps the index inside the array.
      for (const auto& r : c->children)
        if (r->is(kProjectNamespace, "resource") && t.ResourceCount < kMaxResources)
          t.Resources[t.ResourceCount++] = stringAttr(*r, "value").replace('\\', '/');
      continue;
    }
    if (n == QLatin1String("constants")) {
      for (const auto& k : c->children)
        if (k->is(kProjectNamespace, "constant") && t.ConstantCount < kMaxConstants) {
          // The enable flag and the text share an index, so the count rises only after both are
          // stored.
          t.ConstantEnabled[t.ConstantCount] = std::uint8_t(flagAttr(*k, "enable", 0));
          t.Constants[t.ConstantCount++] = stringAttr(*k, "value");
        }
      continue;
    }
    if (n == QLatin1String("versioninfo")) {
      t.IncludeVersionInfo = flagAttr(*c, "enable", 0);
      for (int i = 0; i < kVersionFields; ++i)
        if (const XmlElement* f = child(c.get(), ("field" + std::to_string(i)).c_str()))
          t.VersionField[i] = stringAttr(*f, "value");
      continue;
    }
    // There is no continue here, because the element's other attributes still go through the rows
    // below.
    if (n == QLatin1String("options") && flagAttr(*c, "optimizejs", 0)) t.Optimizer = 1;
    const auto rows = targetRows().find(n);
    if (rows == targetRows().end()) continue;
    for (const TargetRow& row : rows->second) {
      const TargetKey& k = *row.key;
      // In this switch, continue goes on to the next row and skips the attribute lookup below,
      // while break leads to it.
      switch (row.how) {
        case TargetRow::Format: {
          const QString v = c->attributeOr("exe");
          // A missing or unknown word gives 0, which the writer names "default".
          t.ExecutableFormat = v == QLatin1String("console") ? 1 : v == QLatin1String("dll") ? 2 : 0;
          continue;
        }
        case TargetRow::Debugger: {
          const QString v = c->attributeOr("type");
          t.DebuggerType = v == QLatin1String("standalone") ? 2 : v == QLatin1String("console") ? 3 : 1;
          continue;
        }
        case TargetRow::Warnings: {
          const QString v = c->attributeOr("type");
          t.WarningMode = v == QLatin1String("ignore") ? 0 : v == QLatin1String("error") ? 2 : 1;
          continue;
        }
        // The element's existence is the value; where it is missing, this row is not reached and
        // the default stands.
        case TargetRow::Present: t.*k.number = 1; continue;
        case TargetRow::Content:
          t.*k.text = stringValue(c->text);
          if (row.slashes) (t.*k.text).replace('\\', '/');
          continue;
        default: break;
      }
      const QString* v = c->attribute(row.attribute.c_str());
      // A missing attribute must not overwrite the default.
      if (!v) continue;
      switch (row.how) {
        case TargetRow::Source: t.*k.number = stringValue(*v).toLower() == QLatin1String("source"); break;
        case TargetRow::Text: {
          QString s = stringValue(*v);
          if (row.slashes) s.replace('\\', '/');
          // The backslashes are converted before the path is resolved. writeTarget turns the
          // resolved path back into a relative one.
          t.*k.text = row.relative ? resolveRelative(folder, s) : s;
          break;
        }
        case TargetRow::Orientation: t.*k.number = orientationNumber(*v); break;
        case TargetRow::Integer: t.*k.number = ParseNumber(*v, 0); break;
        // Joined with the value already there, so that optimizer="0" does not cancel an
        // optimizejs="1" read just before.
        case TargetRow::Optimizer: t.*k.number = t.*k.number || ParseNumber(*v, 0) != 0; break;
        default: t.*k.number = ParseNumber(*v, 0) != 0 ? 1 : 0; break;
      }
    }
  }
  // Comes after the loop, since the main file's name is read there. MainFile keeps the text of the
  // document, FileName the resolved path.
  t.FileName = resolveRelative(folder, t.MainFile);
}

// The attributes and children of a kept element that the reader does not know at its place.
void appendUnknown(XmlElement& out, const XmlElement* kept, const QString& place) {
  // An element that was not in the loaded document has no counterpart and gains nothing.
  if (!kept) return;
  const Known& known = knownAt(place);
  // Known elements are written in the project's default namespace, so a default declaration
  // of their own is dropped, and an unknown child without a prefix declares its namespace.
  for (const auto& a : kept->attributes)
    if (!known.attributes.count(a.first) && a.first != QLatin1String("xmlns")) out.attributes.push_back(a);
  for (const auto& c : kept->children) {
    // Known children are the writer's business: it has written them already or left them out on
    // purpose, so copying them would duplicate them or bring back old values.
    if (c->uri == kProjectNamespace && known.children.count(c->local)) continue;
    if (c->uri != kProjectNamespace && c->prefix.isEmpty() && !c->attribute("xmlns")) {
      // The kept tree is shared with the project's state, so the declaration goes into a copy;
      // other children are shared as they are.
      auto copy = std::make_shared<XmlElement>(*c);
      copy->attributes.insert(copy->attributes.begin(), {QStringLiteral("xmlns"), c->uri});
      out.children.push_back(std::move(copy));
    } else {
      out.children.push_back(c);
    }
  }
}

// The parent owns the new element through a shared pointer, so the returned reference stays good
// while more children are added to the parent.
XmlElement& addElement(XmlElement& parent, const QString& name) {
  auto e = std::make_shared<XmlElement>();
  e->uri = kProjectNamespace;
  e->local = name;
  parent.children.push_back(e);
  return *e;
}

// Appends without looking for an earlier attribute of that name, so a caller must set each name
// once; XML forbids duplicates.
void set(XmlElement& e, const char* name, const QString& value) { e.attributes.emplace_back(QLatin1String(name), value); }
void set(XmlElement& e, const char* name, int value) { set(e, name, QString::number(value)); }

// Finishes a written element from its kept counterpart.
void finish(XmlElement& e, const XmlElement* kept, const QString& place) { appendUnknown(e, kept, place); }

// The key must belong to a row with a number member; a text row has none to read through.
int numberOf(const CompileTarget& t, const char* key) { return t.*keyRow(key).number; }

// Writes the target's elements in a fixed order, each followed by the unknown content of its
// counterpart in kept, which is null for a target created since loading. Optional elements are
// left out when unset.
void writeTarget(XmlElement& parent, const CompileTarget& t, const QString& folder, const XmlElement* kept) {
  XmlElement& e = addElement(parent, QStringLiteral("target"));
  set(e, "name", t.Name);
  set(e, "enabled", t.Enabled ? 1 : 0);
  set(e, "default", t.Default ? 1 : 0);
  auto valueChild = [&](const char* name, const QString& value) {
    XmlElement& c = addElement(e, QLatin1String(name));
    set(c, "value", value);
    finish(c, child(kept, name), QStringLiteral("target/") + name);
  };
  valueChild("inputfile", t.MainFile);
  valueChild("outputfile", t.OutputFile);
  if (t.CustomCompiler) {
    XmlElement& c = addElement(e, QStringLiteral("compiler"));
    set(c, "version", t.CompilerVersion);
    finish(c, child(kept, "compiler"), QStringLiteral("target/compiler"));
  }
  if (!t.CommandLine.isEmpty()) valueChild("commandline", t.CommandLine);
  // Made relative to the project folder, the reverse of the resolving in readTarget.
  if (!t.Executable.isEmpty()) valueChild("executable", CreateRelativePath(folder, t.Executable));
  if (!t.CurrentDirectory.isEmpty()) valueChild("directory", t.CurrentDirectory);
  {
    XmlElement& c = addElement(e, QStringLiteral("options"));
    static const char* const flags[] = {"options/asm",     "options/unicode",       "options/thread",
                                        "options/xpskin",  "options/wayland",       "options/admin",
                                        "options/user",    "options/dpiaware",      "options/dllprotection",
                                        "options/shareducrt", "options/onerror",    "options/debug"};
    // A flag that is off is left out. The offset 8 skips "options/", so "options/thread" is
    // written as the attribute "thread".
    for (const char* f : flags)
      if (numberOf(t, f)) set(c, f + 8, 1);
    set(c, "optimizer", t.Optimizer ? 1 : 0);
    set(c, "webserveraddress", t.WebServerAddress);
    set(c, "windowtheme", t.WindowTheme);
    set(c, "gadgettheme", t.GadgetTheme);
    finish(c, child(kept, "options"), QStringLiteral("target/options"));
  }
  {
    XmlElement& c = addElement(e, QStringLiteral("export"));
    static const char* const attributes[] = {
        "webappname", "webappicon", "htmlfilename", "javascriptfilename", "javascriptpath",
        "copyjavascriptlibrary", "exportcommandline", "exportarguments", "enableresourcedirectory",
        "resourcedirectory", "webappenabledebugger", "iosappname", "iosappicon", "iosappversion",
        "iosapppackageid", "iosappstartupimage", "iosapporientation", "iosappfullscreen", "iosappoutput",
        "iosappautoupload", "iosappenableresourcedirectory", "iosappresourcedirectory", "iosappenabledebugger",
        "iosappkeepappdirectory", "androidappname", "androidappicon", "androidappversion", "androidappcode",
        "androidapppackageid", "androidappiapkey", "androidappstartupimage", "androidappstartupcolor",
        "androidapporientation", "androidappfullscreen", "androidappoutput", "androidappautoupload",
        "androidappenableresourcedirectory", "androidappresourcedirectory", "androidappenabledebugger",
        "androidappkeepappdirectory", "androidappinsecurefilemode"};
    // The key's row tells whether an attribute is text or a number. All of them are written, even
    // when empty or zero, and each must exist in the key table under "export/".
    for (const char* a : attributes) {
      const TargetKey& k = keyRow(("export/" + std::string(a)).c_str());
      if (k.text)
        set(c, a, t.*k.text);
      else
        set(c, a, t.*k.number);
    }
    finish(c, child(kept, "export"), QStringLiteral("target/export"));
  }
  // The granularity is written even while the purifier is off, so that switching it off does not
  // lose the setting.
  if (t.EnablePurifier || !t.PurifierGranularity.isEmpty()) {
    XmlElement& c = addElement(e, QStringLiteral("purifier"));
    set(c, "enable", t.EnablePurifier ? 1 : 0);
    if (!t.PurifierGranularity.isEmpty()) set(c, "granularity", t.PurifierGranularity);
    finish(c, child(kept, "purifier"), QStringLiteral("target/purifier"));
  }
  if (numberOf(t, "temporaryexe/value")) valueChild("temporaryexe", QStringLiteral("source"));
  if (!t.SubSystem.isEmpty()) valueChild("subsystem", t.SubSystem);
  if (!t.LinkerOptions.isEmpty()) valueChild("linker", t.LinkerOptions);
  // The path is written as the element's text even while the icon is off, for the same reason.
  if (!t.Icon.isEmpty() || t.UseIcon) {
    XmlElement& c = AddXmlTextNode(e, QStringLiteral("icon"), t.Icon);
    set(c, "enable", t.UseIcon ? 1 : 0);
    finish(c, child(kept, "icon"), QStringLiteral("target/icon"));
  }
  // Left out when both values are zero. With just a CPU set, the format is written as "default",
  // which the reader turns back into 0 because it is neither "console" nor "dll".
  if (t.ExecutableFormat || t.CPU) {
    XmlElement& c = addElement(e, QStringLiteral("format"));
    set(c, "exe", t.ExecutableFormat == 1 ? QStringLiteral("console") : t.ExecutableFormat == 2 ? QStringLiteral("dll") : QStringLiteral("default"));
    set(c, "cpu", t.CPU);
    finish(c, child(kept, "format"), QStringLiteral("target/format"));
  }
  // The type is written only with a custom debugger. A value other than 2 or 3 becomes "ide",
  // which reads back as 1.
  if (t.CustomDebugger) {
    XmlElement& c = addElement(e, QStringLiteral("debugger"));
    set(c, "custom", 1);
    set(c, "type", t.DebuggerType == 2 ? QStringLiteral("standalone") : t.DebuggerType == 3 ? QStringLiteral("console") : QStringLiteral("ide"));
    finish(c, child(kept, "debugger"), QStringLiteral("target/debugger"));
  }
  if (t.CustomWarning) {
    XmlElement& c = addElement(e, QStringLiteral("warnings"));
    set(c, "custom", 1);
    set(c, "type", t.WarningMode == 0 ? QStringLiteral("ignore") : t.WarningMode == 2 ? QStringLiteral("error") : QStringLiteral("display"));
    finish(c, child(kept, "warnings"), QStringLiteral("target/warnings"));
  }
  // A disabled counter that has a value is still written: enable 0 with value 12 gives both
  // attributes, so the count survives. Nothing is written when both are zero.
  auto counter = [&](const char* name, int enable, int value) {
    if (!enable && !value) return;
    XmlElement& c = addElement(e, QLatin1String(name));
    set(c, "enable", enable ? 1 : 0);
    set(c, "value", value);
    finish(c, child(kept, name), QStringLiteral("target/") + name);
  };
  counter("compilecount", t.EnableCompileCount, t.CompileCount);
  counter("buildcount", t.EnableBuildCount, t.BuildCount);
  if (t.EnableExeConstant) {
    XmlElement& c = addElement(e, QStringLiteral("execonstant"));
    set(c, "enable", 1);
    finish(c, child(kept, "execonstant"), QStringLiteral("target/execonstant"));
  }
  // Filled fields are enough to write the element, so the texts outlast a switched-off version
  // information.
  const bool anyField = std::any_of(t.VersionField.begin(), t.VersionField.end(), [](const QString& f) { return !f.isEmpty(); });
  if (t.IncludeVersionInfo || anyField) {
    XmlElement& c = addElement(e, QStringLiteral("versioninfo"));
    set(c, "enable", t.IncludeVersionInfo ? 1 : 0);
    const XmlElement* keptInfo = child(kept, "versioninfo");
    for (int i = 0; i < kVersionFields; ++i) {
      if (t.VersionField[i].isEmpty()) continue;
      // The name carries the field's index, so gaps are kept: with only the third field filled,
      // only "field2" is written and read back to index 2.
      const std::string name = "field" + std::to_string(i);
      XmlElement& f = addElement(c, QString::fromStdString(name));
      set(f, "value", t.VersionField[i]);
      finish(f, child(keptInfo, name.c_str()), QStringLiteral("target/versioninfo/field"));
    }
    finish(c, keptInfo, QStringLiteral("target/versioninfo"));
  }
  if (t.ResourceCount > 0) {
    XmlElement& c = addElement(e, QStringLiteral("resources"));
    const XmlElement* keptList = child(kept, "resources");
    // Both limits matter: the count says how many entries are used, the constant how many the
    // array can hold.
    for (int i = 0; i < t.ResourceCount && i < kMaxResources; ++i) {
      XmlElement& r = addElement(c, QStringLiteral("resource"));
      set(r, "value", t.Resources[i]);
      // Entries have no identity of their own, so they are paired with the kept ones by position.
      finish(r, nthChild(keptList, "resource", i), QStringLiteral("target/resources/resource"));
    }
    finish(c, keptList, QStringLiteral("target/resources"));
  }
  if (t.ConstantCount > 0) {
    XmlElement& c = addElement(e, QStringLiteral("constants"));
    const XmlElement* keptList = child(kept, "constants");
    for (int i = 0; i < t.ConstantCount && i < kMaxConstants; ++i) {
      XmlElement& k = addElement(c, QStringLiteral("constant"));
      set(k, "value", t.Constants[i]);
      set(k, "enable", t.ConstantEnabled[i] ? 1 : 0);
      finish(k, nthChild(keptList, "constant", i), QStringLiteral("target/constants/constant"));
    }
    finish(c, keptList, QStringLiteral("target/constants"));
  }
  if (!t.Watchlist.isEmpty()) finish(AddXmlTextNode(e, QStringLiteral("watchlist"), t.Watchlist), child(kept, "watchlist"), QStringLiteral("target/watchlist"));
  if (!t.EnabledTools.isEmpty()) finish(AddXmlTextNode(e, QStringLiteral("tools"), t.EnabledTools), child(kept, "tools"), QStringLiteral("target/tools"));
  // Comes after all known children, so the target's unknown elements end up behind them.
  finish(e, kept, QStringLiteral("target"));
}

// The name read as the document streams by, stopping at the first "config" section: the recent
// menu reads many large projects.
struct NameReader {
  XML_Parser parser = nullptr;
  // The elements open around the current one: the root starts at 0, a section at 1, a section's
  // children at 2.
  int depth = 0;
  // Set when the config section starts, so that nameEnd can stop the parse at its end.
  bool inConfig = false;
  QString name;
};

// Expat reports a name as namespace, local name and, with triplets on, prefix, joined by the
// separator byte. A name without a separator has no namespace and does not match.
bool nsName(const char* raw, const char* local) {
  const char* first = std::strchr(raw, '\x01');
  if (!first) return false;
  const std::size_t uriLength = std::size_t(first - raw);
  const QByteArray ns = kProjectNamespace.toUtf8();
  if (uriLength != std::size_t(ns.size()) || std::memcmp(raw, ns.constData(), uriLength) != 0) return false;
  const char* l = first + 1;
  const char* second = std::strchr(l, '\x01');
  // The length ends at the second separator, so the prefix chosen in the document plays no part in
  // the comparison.
  const std::size_t n = second ? std::size_t(second - l) : std::strlen(l);
  return n == std::strlen(local) && std::memcmp(l, local, n) == 0;
}

// Expat's list alternates names and values and ends with a null. The returned text belongs to
// expat and lasts only for the handler call, so callers must copy what they keep.
const char* rawAttribute(const XML_Char** attributes, const char* name) {
  for (int i = 0; attributes[i]; i += 2)
    if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
  return nullptr;
}

void XMLCALL nameStart(void* data, const XML_Char* element, const XML_Char** attributes) {
  auto* r = static_cast<NameReader*>(data);
  const int depth = r->depth++;
  if (depth == 0 && !nsName(element, "project")) XML_StopParser(r->parser, XML_FALSE);
  if (depth == 1 && nsName(element, "section")) {
    const char* sectionName = rawAttribute(attributes, "name");
    // Other sections are passed over without setting inConfig, so their children are not looked
    // at.
    if (!sectionName || std::strcmp(sectionName, "config") != 0) return;
    const char* min = rawAttribute(attributes, "minversion");
    // 100 stands for version 1.0. A config section that asks for more leaves the name empty, just
    // as FindProjectSection refuses such a section in a full load.
    if (min && *min && ProjectVersionNumber(QString::fromUtf8(min)) > 100) XML_StopParser(r->parser, XML_FALSE);
    r->inConfig = true;
  }
  if (depth == 2 && r->inConfig && nsName(element, "options")) {
    // The first options element ends the search whether it has a name or not.
    if (const char* n = rawAttribute(attributes, "name")) r->name = stringValue(QString::fromUtf8(n));
    XML_StopParser(r->parser, XML_FALSE);
  }
}

void XMLCALL nameEnd(void* data, const XML_Char*) {
  auto* r = static_cast<NameReader*>(data);
  // A depth of 1 after the decrement means that a section has just closed. If it is the config
  // section, it held no options element and the name stays empty.
  if (--r->depth == 1 && r->inConfig) XML_StopParser(r->parser, XML_FALSE);
}

QString ProjectNameOf(const std::string& bytes) {
  NameReader r;
  // The separator byte cannot occur in XML 1.0 text, so it splits the names without ambiguity.
  r.parser = XML_ParserCreateNS("UTF-8", '\x01');
  if (!r.parser) return {};
  XML_SetReturnNSTriplet(r.parser, 1);
  XML_SetUserData(r.parser, &r);
  XML_SetElementHandler(r.parser, nameStart, nameEnd);
  XML_SetParamEntityParsing(r.parser, XML_PARAM_ENTITY_PARSING_NEVER);
  // The result is not tested: a parse stopped by a handler also reports an error, although the
  // name may have been found.
  XML_Parse(r.parser, bytes.data(), int(bytes.size()), XML_TRUE);
  XML_ParserFree(r.parser);
  return r.name;
}

// A cached name holds for as long as the file's stamp and identity are unchanged.
struct NameCacheEntry {
  os::FileStamp stamp;
  os::FileIdentity identity;
  QString name;
};

}  // namespace

// The file type is tested before reading, since opening a FIFO could block. The limit is
// exclusive: a file of exactly kMaxProjectFileSize bytes is refused.
bool ReadProjectBytes(const QString& fileName, std::string& bytes) {
  const std::string path = fileName.toStdString();
  if (!os::isRegularFile(path)) return false;
  const auto size = os::fileSize(path);
  if (!size || *size >= std::uint64_t(kMaxProjectFileSize)) return false;
  if (!os::readFile(path, bytes)) return false;
  // Tested again on the bytes read, because the file may have grown since its size was taken.
  return bytes.size() < std::size_t(kMaxProjectFileSize);
}

std::shared_ptr<XmlElement> ParseProjectDocument(const std::string& bytes) {
  auto root = ParseXmlDocument(bytes);
  if (!root || !root->is(kProjectNamespace, "project")) return nullptr;
  return root;
}

// The extension is tested first, in any case of letters, so that other files are not even opened.
// The document must then parse completely and have the project root.
bool IsProjectFile(const QString& fileName) {
  if (QStringLiteral(".") + ExtensionPart(fileName).toLower() != QLatin1String(".twp")) return false;
  std::string bytes;
  return ReadProjectBytes(fileName, bytes) && ParseProjectDocument(bytes) != nullptr;
}

QString ReadProjectName(const QString& fileName) {
  static std::unordered_map<std::string, NameCacheEntry> cache;
  const std::string path = fileName.toStdString();
  // Taken before the file is read. If it changes during the read, the next call sees a different
  // stamp and reads again.
  const auto stamp = os::fileStamp(path);
  const auto identity = os::fileIdentity(path);
  if (!stamp || !identity) {
    // A file that has gone must not leave its old name behind.
    cache.erase(path);
    return {};
  }
  if (const auto it = cache.find(path); it != cache.end() && it->second.stamp.size == stamp->size &&
                                        it->second.stamp.lastWriteDate == stamp->lastWriteDate &&
                                        it->second.identity == *identity)
    return it->second.name;
  QString name;
  std::string bytes;
  if (ReadProjectBytes(fileName, bytes)) name = ProjectNameOf(bytes);
  // An empty name is cached too, so an unreadable project is not parsed again until it changes.
  cache[path] = {*stamp, *identity, name};
  return name;
}

// Gives the version in hundredths. For "1.25" the digits are "125" with the point at 1; two places
// more make it 3, and the first three digits give 125. Text after the number is ignored, and text
// without digits gives 0.
int ProjectVersionNumber(const QString& text) {
  // The digits of the number with the place of its point, so that no binary fraction rounds.
  const QString s = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  QString digits;
  qsizetype point = -1;
  for (; i < s.size(); ++i) {
    // isDigit also accepts the digits of other scripts, so the second test holds it to ASCII.
    if (s[i].isDigit() && s[i].unicode() < 128) digits += s[i];
    else if (s[i] == '.' && point < 0) point = digits.size();
    else break;
  }
  if (digits.isEmpty()) return 0;
  if (point < 0) point = digits.size();
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    bool ok = false;
    const int exponent = s.mid(i + 1).toInt(&ok);
    // The clamp keeps a huge exponent from overflowing the position or stretching the loop below.
    if (ok) point += std::clamp(exponent, -100, 100);
  }
  point += 2;
  qint64 value = 0;
  for (qsizetype d = 0; d < point; ++d) {
    // Places behind the last digit count as 0, so "2" gives 200, and digits beyond the hundredths
    // are cut: "1.009" gives 100.
    value = value * 10 + (d >= 0 && d < digits.size() ? digits[d].digitValue() : 0);
    // Stopping at the cap keeps the result within an int however many digits follow.
    if (value > 1000000000) return negative ? -1000000000 : 1000000000;
  }
  return int(negative ? -value : value);
}

// Only the first section of that name counts. If its minversion is above 1.0, the result is null
// and no later section of the same name is tried.
const XmlElement* FindProjectSection(const XmlElement& root, const char* name) {
  for (const auto& c : root.children) {
    if (!c->is(kProjectNamespace, "section") || c->attributeOr("name") != QLatin1String(name)) continue;
    const QString* min = c->attribute("minversion");
    if (!min || min->isEmpty() || ProjectVersionNumber(*min) <= 100) return c.get();
    return nullptr;
  }
  return nullptr;
}

// Returns whether to go on loading. Exactly 1.0 passes without a word; a missing version counts as
// 0 and so as too low.
bool CheckProjectVersion(const QString& fileName, const XmlElement& root, ProjectMessages& messages, bool buildMode) {
  const QString* versionText = root.attribute("version");
  const int v = versionText ? ProjectVersionNumber(*versionText) : 0;
  const QString* minText = root.attribute("minversion");
  const int m = !minText || minText->isEmpty() ? 0 : ProjectVersionNumber(*minText);
  if (v == 100) return true;
  const QString crlf = QStringLiteral("\r\n");
  const QString details = Language("Project", "ProjectFile") + ": " + fileName + crlf + Language("Project", "ProjectVersion") +
                          ": " + (versionText ? *versionText : QString()) + crlf + Language("Project", "CurrentVersion") +
                          ": 1.0" + crlf + Language("Project", "LastWrittenBy") + ": " + root.attributeOr("creator");
  QString heading;
  // Both numbers have to be above 100: version 1.5 with minversion 1.0 leads to the question, with
  // minversion 1.2 to the error.
  const bool tooHigh = v > 100 && m > 100;
  if (v < 100) heading = Language("Project", "VersionLow");
  else if (!tooHigh) heading = Language("Project", "VersionHigh");
  else heading = Language("Project", "VersionTooHigh");
  QString text = heading + crlf + crlf + details;
  // Nobody can answer in build mode, so every version but 1.0 is printed and refused.
  if (buildMode) {
    messages.PrintConsole(text);
    return false;
  }
  if (tooHigh) {
    messages.ShowError(Language("Project", "TitleShort"), text);
    return false;
  }
  text += crlf + crlf + Language("Project", "LoadAnyway");
  return messages.AskYesNo(Language("Project", "TitleShort"), text);
}

// Replaces the project in state and its targets with the document's. Defaults come first and each
// value found overrides one. It does not judge the version, so CheckProjectVersion has to come
// before it.
void ReadProject(const XmlElement& root, const QString& fileName, const QString& codeFileExtensions,
                 ProjectState& state, std::vector<std::unique_ptr<CompileTarget>>& targets) {
  state.ProjectOpen = 1;
  state.NewProjectMode = 0;
  state.LastOpenDate = 0;
  state.LastOpenHost.clear();
  state.LastOpenUser.clear();
  state.ProjectCreator = stringAttr(root, "creator");
  state.ProjectFileName = fileName;
  state.ProjectName = Language("Project", "DefaultName");
  state.ProjectComment.clear();
  state.CloseFiles = 1;
  state.OpenMode = OpenLoadLast;
  state.ShowLog = 1;
  state.BuildWindowAutoClose = 0;
  // Paths below are resolved against this folder, so it is asked for only after ProjectFileName is
  // set.
  const QString folder = state.ProjectFolder();

  // May be null for a missing or too new section; child() passes that on, and the defaults above
  // then stand.
  const XmlElement* config = FindProjectSection(root, "config");
  if (const XmlElement* options = child(config, "options")) {
    state.CloseFiles = flagAttr(*options, "closefiles", 1);
    state.OpenMode = numberAttr(*options, "openmode", 0);
    state.ProjectName = stringAttr(*options, "name", state.ProjectName);
  }
  if (const XmlElement* comment = child(config, "comment")) state.ProjectComment = NormalizeMultilineText(comment->text);
  if (const XmlElement* build = child(config, "buildwindow")) state.BuildWindowAutoClose = flagAttr(*build, "autoclose", 0);

  const XmlElement* data = FindProjectSection(root, "data");
  if (const XmlElement* explorer = child(data, "explorer")) {
    state.ExplorerPath = resolveRelative(folder, stringAttr(*explorer, "view"));
    state.ExplorerPattern = numberAttr(*explorer, "pattern", 0);
  }
  if (const XmlElement* log = child(data, "log")) state.ShowLog = flagAttr(*log, "show", 1);
  if (const XmlElement* last = child(data, "lastopen")) {
    state.LastOpenDate = parseDate(stringAttr(*last, "date"));
    state.LastOpenUser = stringAttr(*last, "user");
    state.LastOpenHost = stringAttr(*last, "host");
  }

  state.ProjectFiles.clear();
  const XmlElement* files = FindProjectSection(root, "files");
  if (files) {
    for (const auto& e : files->children) {
      if (!e->is(kProjectNamespace, "file")) continue;
      auto f = std::make_unique<ProjectFile>();
      f->FileName = resolveRelative(folder, stringAttr(*e, "name"));
      if (const XmlElement* c = child(e.get(), "config")) {
        f->AutoLoad = flagAttr(*c, "load", 0);
        f->AutoScan = flagAttr(*c, "scan", 0);
        f->ShowPanel = flagAttr(*c, "panel", 0);
        f->ShowWarning = flagAttr(*c, "warn", 0);
        f->LastOpen = flagAttr(*c, "lastopen", 0);
        f->SortIndex = numberAttr(*c, "sortindex", 0);
        f->PanelState = stringAttr(*c, "panelstate");
      } else {
        // A file entry without a config element is shown, watched for changes and scanned if it
        // has a source file's extension. Its high sort index puts it behind files with lower ones.
        f->AutoLoad = 0;
        f->AutoScan = IsSourceFileName(f->FileName, codeFileExtensions) ? 1 : 0;
        f->ShowPanel = 1;
        f->ShowWarning = 1;
        f->LastOpen = 0;
        f->PanelState.clear();
        f->SortIndex = 999;
      }
      if (const XmlElement* print = child(e.get(), "fingerprint")) f->Md5 = stringAttr(*print, "md5").toLower();
      // The parsed element stays with the file, so its unknown parts follow it when the list is
      // reordered and go when the file is removed.
      f->Kept = e;
      state.ProjectFiles.push_back(std::move(f));
    }
  }

  targets.clear();
  state.KeptTargetElements.clear();
  const XmlElement* targetSection = FindProjectSection(root, "targets");
  if (targetSection) {
    for (const auto& e : targetSection->children) {
      if (!e->is(kProjectNamespace, "target")) continue;
      auto t = std::make_unique<CompileTarget>();
      t->ID = NextUniqueId();
      t->IsProject = 1;
      readTarget(*e, folder, *t);
      // Paired by the new ID rather than by position or name, so a target finds its old element
      // again after being moved or renamed.
      state.KeptTargetElements.emplace_back(t->ID, e);
      targets.push_back(std::move(t));
    }
  }

  // Stable, so files with equal indexes, such as several with 999, keep the document's order.
  std::stable_sort(state.ProjectFiles.begin(), state.ProjectFiles.end(),
                   [](const auto& a, const auto& b) { return a->SortIndex < b->SortIndex; });

  // Kept: the root, the sections read, and every other section in order.
  std::shared_ptr<const XmlElement> keptConfig, keptData, keptFiles, keptTargets;
  state.KeptSections.clear();
  // A section FindProjectSection did not return, be it an unknown one, a second one of the same
  // name or one that is too new, lands in KeptSections and is written back whole.
  for (const auto& c : root.children) {
    if (!c->is(kProjectNamespace, "section")) continue;
    const XmlElement* p = c.get();
    if (p == config) keptConfig = c;
    else if (p == data) keptData = c;
    else if (p == files) keptFiles = c;
    else if (p == targetSection) keptTargets = c;
    else state.KeptSections.push_back(c);
  }
  state.KeptConfig = keptConfig;
  state.KeptData = keptData;
  state.KeptFiles = keptFiles;
  state.KeptTargets = keptTargets;
  // The root is kept without its sections, which have their own fields; its attributes and other
  // children are what the writer needs from it.
  auto rootCopy = std::make_shared<XmlElement>();
  rootCopy->uri = root.uri;
  rootCopy->local = root.local;
  rootCopy->prefix = root.prefix;
  rootCopy->attributes = root.attributes;
  for (const auto& c : root.children)
    if (!c->is(kProjectNamespace, "section")) rootCopy->children.push_back(c);
  state.KeptRoot = rootCopy;
}

// Gives an element of the same name that holds only the attributes and children unknown at that
// place.
XmlElement UnknownContent(const XmlElement& kept, const QString& place) {
  XmlElement out;
  out.uri = kept.uri;
  out.local = kept.local;
  out.prefix = kept.prefix;
  appendUnknown(out, &kept, place);
  return out;
}

// Records for each file which of the folders above it are open, one sign per level. Without a
// panel the states from the last time stand.
void StoreProjectPanelStates(ProjectPanel* panel) {
  if (!panel) return;
  panel->RefreshProjectPanel();
  QString path;
  int previousLevel = 0;
  bool previousExpanded = false;
  for (const PanelItem& item : panel->Items()) {
    // Going deeper adds the sign of the item just passed; coming back cuts the path to the new
    // level. An open folder at level 0 with a closed one at level 1 gives "+-" for a file at level
    // 2, and a following file at level 1 gets "+".
    if (item.level > previousLevel) path += previousExpanded ? '+' : '-';
    else if (item.level < previousLevel) path.truncate(std::max(0, item.level));
    previousLevel = item.level;
    previousExpanded = item.expanded;
    if (item.file) item.file->PanelState = path;
  }
}

// Writes no minversion; the section's own unknown content is added later by finish, once its
// children are in place.
XmlElement& AddProjectSection(XmlElement& root, const QString& name) {
  XmlElement& s = addElement(root, QStringLiteral("section"));
  set(s, "name", name);
  return s;
}

XmlElement& AddXmlTextNode(XmlElement& parent, const QString& name, const QString& text) {
  XmlElement& e = addElement(parent, name);
  e.text = text;
  return e;
}

// Builds the whole document in memory and changes neither state nor targets. The four known
// sections come first, then the kept ones. That order matters: if a kept section has the same name
// as a fresh one, the next load takes the fresh one.
std::string BuildProjectDocument(const ProjectState& state, const std::vector<std::unique_ptr<CompileTarget>>& targets,
                                 const ProjectWriteContext& context) {
  const QString folder = state.ProjectFolder();
  XmlElement root;
  root.uri = kProjectNamespace;
  root.local = QStringLiteral("project");
  set(root, "xmlns", kProjectNamespace);
  set(root, "version", QStringLiteral("1.0"));
  set(root, "creator", context.creator);
  // Unknown attributes of the root follow the known ones; its unknown children follow below.
  if (state.KeptRoot)
    for (const auto& a : state.KeptRoot->attributes)
      if (!knownAt("project").attributes.count(a.first)) root.attributes.push_back(a);

  XmlElement& config = AddProjectSection(root, QStringLiteral("config"));
  const XmlElement* kc = state.KeptConfig.get();
  {
    XmlElement& o = addElement(config, QStringLiteral("options"));
    set(o, "closefiles", state.CloseFiles ? 1 : 0);
    set(o, "openmode", state.OpenMode);
    set(o, "name", state.ProjectName);
    finish(o, child(kc, "options"), QStringLiteral("config/options"));
    if (!state.ProjectComment.isEmpty())
      finish(AddXmlTextNode(config, QStringLiteral("comment"), state.ProjectComment), child(kc, "comment"),
             QStringLiteral("config/comment"));
    // Written only when set, since the reader starts from 0.
    if (state.BuildWindowAutoClose) {
      XmlElement& b = addElement(config, QStringLiteral("buildwindow"));
      set(b, "autoclose", 1);
      finish(b, child(kc, "buildwindow"), QStringLiteral("config/buildwindow"));
    }
  }
  finish(config, kc, QStringLiteral("config"));

  XmlElement& data = AddProjectSection(root, QStringLiteral("data"));
  const XmlElement* kd = state.KeptData.get();
  {
    XmlElement& x = addElement(data, QStringLiteral("explorer"));
    set(x, "view", CreateRelativePath(folder, state.ExplorerPath));
    set(x, "pattern", state.ExplorerPattern);
    finish(x, child(kd, "explorer"), QStringLiteral("data/explorer"));
    XmlElement& l = addElement(data, QStringLiteral("log"));
    set(l, "show", state.ShowLog ? 1 : 0);
    finish(l, child(kd, "log"), QStringLiteral("data/log"));
    // Holds the time, user and host of this save. The values in state come from the previous one
    // and are not written back.
    XmlElement& d = addElement(data, QStringLiteral("lastopen"));
    set(d, "date", dateText(context.clock ? context.clock() : 0));
    set(d, "user", context.user);
    set(d, "host", context.host);
    finish(d, child(kd, "lastopen"), QStringLiteral("data/lastopen"));
  }
  finish(data, kd, QStringLiteral("data"));

  XmlElement& files = AddProjectSection(root, QStringLiteral("files"));
  for (const auto& f : state.ProjectFiles) {
    // Null for a file added since the project was loaded.
    const XmlElement* kf = f->Kept.get();
    XmlElement& e = addElement(files, QStringLiteral("file"));
    set(e, "name", CreateRelativePath(folder, f->FileName));
    XmlElement& c = addElement(e, QStringLiteral("config"));
    set(c, "load", f->AutoLoad ? 1 : 0);
    set(c, "scan", f->AutoScan ? 1 : 0);
    set(c, "panel", f->ShowPanel ? 1 : 0);
    set(c, "warn", f->ShowWarning ? 1 : 0);
    set(c, "lastopen", f->LastOpen ? 1 : 0);
    set(c, "sortindex", f->SortIndex);
    if (f->ShowPanel) set(c, "panelstate", f->PanelState);
    finish(c, child(kf, "config"), QStringLiteral("file/config"));
    // The checksum is taken anew at each save, so every file with the warning flag is read in full
    // here. A file that is missing gets an empty one.
    if (f->ShowWarning) {
      XmlElement& p = addElement(e, QStringLiteral("fingerprint"));
      // Only a regular file is hashed: a FIFO or a device would never end.
      set(p, "md5", os::isRegularFile(f->FileName.toStdString()) ? FileChecksum(f->FileName) : QString());
      finish(p, child(kf, "fingerprint"), QStringLiteral("file/fingerprint"));
    }
    finish(e, kf, QStringLiteral("file"));
  }
  finish(files, state.KeptFiles.get(), QStringLiteral("files"));

  XmlElement& targetSection = AddProjectSection(root, QStringLiteral("targets"));
  for (const auto& t : targets) writeTarget(targetSection, *t, folder, state.keptTarget(t->ID));
  finish(targetSection, state.KeptTargets.get(), QStringLiteral("targets"));

  // The sections are held as const, while a child list takes plain pointers; they are added only
  // to be written out and are not changed here.
  for (const auto& s : state.KeptSections) root.children.push_back(std::const_pointer_cast<XmlElement>(s));
  if (state.KeptRoot) {
    XmlElement rest;
    // This also collects the root's unknown attributes, but those were added at the top, so only
    // the children are taken over.
    appendUnknown(rest, state.KeptRoot.get(), QStringLiteral("project"));
    for (auto& c : rest.children) root.children.push_back(c);
  }

  XmlWriter writer;
  writer.element(root);
  return writer.finish();
}

bool SaveProject(ProjectState& state, const std::vector<std::unique_ptr<CompileTarget>>& targets,
                 const ProjectWriteContext& context, ProjectPanel* panel, ProjectMessages* messages, bool showError) {
  // Comes before the document is built, because this fills the panel states that it writes.
  StoreProjectPanelStates(panel);
  const std::string document = BuildProjectDocument(state, targets, context);
  const bool ok = os::writeFileAtomic(state.ProjectFileName.toStdString(), document);
  // The caller learns of a failed write from the result in any case; the message needs both
  // showError and a receiver.
  if (!ok && showError && messages) messages->ShowError(Language("Project", "TitleShort"), Language("Project", "SaveError"));
  return ok;
}

}  // namespace tw::ide
