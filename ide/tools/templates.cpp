/*
 * Keeps the code templates as one flat list in which level alone expresses the tree, and turns
 * that list into the templates file and back. Loading replaces the shared list only when the text
 * proves to be a templates file; saving writes the shared list as it stands. The add, up, down and
 * move functions work on list positions and rest on TemplateBlockEnd, which finds where a folder's
 * contents stop. Code and comments stay escaped in the list and are unescaped for use, as
 * IndentedTemplateCode does before it indents.
 */
#include "templates.h"

#include "os/files.h"
#include "preferencefile.h"
#include "utilities.h"

#include <QFile>

namespace tw::ide {

// The one list shared by file and tree. Inserting or erasing can invalidate references to its
// entries.
std::vector<TemplateEntry>& TemplateList() {
  static std::vector<TemplateEntry> list;
  return list;
}

TemplatesSettings& templatesSettings() {
  static TemplatesSettings s;
  return s;
}

// Doubling the backslash keeps a typed "\n" apart from a line break: the first becomes "\\n", the
// second "\n".
QString EscapeTemplateText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == '\\') {
      out += QLatin1String("\\\\");
    } else if (c == '\r' || c == '\n') {
      // Skips the LF of a CR LF pair, which would otherwise count as a second break.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += QLatin1String("\\n");
    } else {
      out += c;
    }
  }
  return out;
}

// Builds a list of its own and moves it over at the end. Unknown keys are skipped, and of repeated
// Code or Comment lines the last one counts.
bool ReadTemplatesText(const QByteArray& bytes, std::vector<TemplateEntry>& list) {
  QList<QByteArray> lines = bytes.split('\n');
  for (QByteArray& l : lines)
    if (l.endsWith('\r')) l.chop(1);
  // The first line must match exactly, case included.
  if (lines.isEmpty() || lines.first() != "TEMPLATES:1.0") return false;
  std::vector<TemplateEntry> read(1);  // the placeholder takes what comes before any entry
  int depth = 0;
  for (qsizetype n = 1; n < lines.size(); ++n) {
    const QString line = QString::fromUtf8(lines[n]);
    // Only the first colon separates, so "Code: a:b" keeps "a:b".
    const qsizetype colon = line.indexOf(':');
    const QString key = (colon < 0 ? line : line.left(colon)).trimmed().toUpper();
    const QString rest = colon < 0 ? QString() : line.mid(colon + 1);
    // Code and comment keep their own blanks: only the one the writer puts after ":" goes.
    const QString raw = rest.startsWith(' ') ? rest.mid(1) : rest;
    // Not to be used after a push_back below, which may move the entries.
    TemplateEntry& last = read.back();
    if (key == QLatin1String("DIRECTORY")) {
      // The folder gets the current depth; raising it afterwards puts what follows one level
      // below.
      read.push_back({rest.trimmed(), 1, depth, 0, {}, {}});
      ++depth;
    } else if (key == QLatin1String("TEMPLATE")) {
      read.push_back({rest.trimmed(), 0, depth, 0, {}, {}});
    } else if (key == QLatin1String("EXPANDED")) {
      last.expanded = 1;
    } else if (key == QLatin1String("COMMENT")) {
      last.comment = raw;
    } else if (key == QLatin1String("CODE")) {
      last.code = raw;
    } else if (key == QLatin1String("CLOSEDIRECTORY")) {
      // A surplus CloseDirectory is ignored instead of giving negative levels.
      depth = std::max(0, depth - 1);
    }
  }
  read.erase(read.begin());
  list = std::move(read);
  return true;
}

// d counts the folders still open. An entry of a lower level first closes folders: going from d 2
// to level 0 writes two CloseDirectory lines, indented by 2 and 0, in line with their Directory
// lines. The reader trims keys, so the indentation is for the eye only.
QByteArray TemplatesFileText(const std::vector<TemplateEntry>& list) {
  QString out = QStringLiteral("TEMPLATES:1.0\r\n\r\n");
  int d = 0;
  auto line = [&out](int indent, const QString& text) { out += QString(indent, ' ') + text + "\r\n"; };
  for (const TemplateEntry& e : list) {
    while (e.level < d) line(2 * --d, QStringLiteral("CloseDirectory"));
    if (e.isDirectory) {
      line(2 * d, "Directory: " + e.name);
      if (e.expanded) line(2 * d, QStringLiteral("Expanded"));
      ++d;
    } else {
      line(2 * d, "Template: " + e.name);
      if (!e.comment.isEmpty()) line(2 * d + 2, "Comment: " + e.comment);
      line(2 * d + 2, "Code: " + e.code);
    }
  }
  while (d > 0) line(2 * --d, QStringLiteral("CloseDirectory"));
  return out.toUtf8();
}

bool SaveTemplatesFile(const QString& path, QString* error) {
  const QByteArray text = TemplatesFileText(TemplateList());
  std::string why;
  if (os::writeFileAtomic(path.toStdString(), text.toStdString(), &why)) return true;
  if (error) *error = QString::fromStdString(why);
  return false;
}

void LoadTemplatesPreferences(const PreferenceFile& file, const QString& templatesFile) {
  TemplatesSettings& s = templatesSettings();
  // Supplies the defaults for missing keys.
  const TemplatesSettings d;
  const QString g = QStringLiteral("Templates");
  s.WindowX = file.intValue(g, "WindowX", d.WindowX);
  s.WindowY = file.intValue(g, "WindowY", d.WindowY);
  s.WindowWidth = file.intValue(g, "WindowWidth", d.WindowWidth);
  s.WindowHeight = file.intValue(g, "WindowHeight", d.WindowHeight);
  s.Selection = file.intValue(g, "Selection", d.Selection);
  s.FirstVisible = file.intValue(g, "FirstVisible", d.FirstVisible);
  s.AskDelete = file.intValue(g, "AskDelete", d.AskDelete);
  QFile f(templatesFile);
  // If the file cannot be opened or has another format, the list stays as it was.
  if (f.open(QIODevice::ReadOnly)) ReadTemplatesText(f.readAll(), TemplateList());
}

void SaveTemplatesSettings(PreferenceFile& file) {
  const TemplatesSettings& s = templatesSettings();
  // Opens the group that the values below go into. The templates themselves are saved apart, by
  // SaveTemplatesFile().
  file.addGroup("Templates");
  file.writeInt("WindowX", s.WindowX);
  file.writeInt("WindowY", s.WindowY);
  file.writeInt("WindowWidth", s.WindowWidth);
  file.writeInt("WindowHeight", s.WindowHeight);
  file.writeInt("Selection", s.Selection);
  file.writeInt("FirstVisible", s.FirstVisible);
  file.writeInt("AskDelete", s.AskDelete);
}

// The entry must be a valid index. With levels 0 1 2 1 0, entry 0 ends at 4 and entry 1 at 3; a
// template ends right after itself.
int TemplateBlockEnd(const std::vector<TemplateEntry>& list, int entry) {
  const int n = int(list.size());
  int end = entry + 1;
  while (end < n && list[std::size_t(end)].level > list[std::size_t(entry)].level) ++end;
  return end;
}

TemplatePlace TemplateAddPlace(const std::vector<TemplateEntry>& list, int selected) {
  if (selected < 0 || selected >= int(list.size())) return {int(list.size()), 0};
  const TemplateEntry& e = list[std::size_t(selected)];
  if (!e.isDirectory) return {selected + 1, e.level};
  const int end = TemplateBlockEnd(list, selected);
  const bool empty = end == selected + 1;
  // The index is the same either way, the level decides: an open or empty folder takes the new
  // entry as its last content, a closed one with contents gets it as its next sibling.
  return {end, e.expanded || empty ? e.level + 1 : e.level};
}

int TemplateUpTarget(const std::vector<TemplateEntry>& list, int entry) {
  const int level = list[std::size_t(entry)].level;
  for (int i = entry - 1; i >= 0; --i) {
    if (list[std::size_t(i)].level == level) return i;
    // A lower level is the parent folder, so no sibling comes before. Deeper entries are contents
    // of a sibling and are passed over.
    if (list[std::size_t(i)].level < level) return -1;
  }
  return -1;
}

int TemplateDownTarget(const std::vector<TemplateEntry>& list, int entry) {
  const int level = list[std::size_t(entry)].level;
  for (int i = entry + 1; i < int(list.size()); ++i) {
    if (list[std::size_t(i)].level == level) return i;
    if (list[std::size_t(i)].level < level) return -1;
  }
  return -1;
}

int MoveTemplate(std::vector<TemplateEntry>& list, int entry, int target, int mode) {
  const int n = int(list.size());
  if (entry < 0 || entry >= n || target < 0 || target >= n || entry == target) return -1;
  const int end = TemplateBlockEnd(list, entry);
  if (target > entry && target < end) return -1;
  const TemplateEntry& t = list[std::size_t(target)];
  const bool intoFolder = mode == 3 && t.isDirectory;
  // Level and place are worked out before the erase below, after which t no longer refers to the
  // target.
  const int newLevel = intoFolder ? t.level + 1 : t.level;
  int at = target;  // in the list as it is
  if (mode == 2) at = TemplateBlockEnd(list, target);
  else if (intoFolder) at = target + 1;
  std::vector<TemplateEntry> block(list.begin() + entry, list.begin() + end);
  // One shift for the whole block keeps its shape: a folder at 0 with contents at 1, moved to
  // level 2, becomes 2 and 3.
  const int delta = newLevel - block.front().level;
  for (TemplateEntry& e : block) e.level += delta;
  list.erase(list.begin() + entry, list.begin() + end);
  // Erasing the block moves later places forward. Moving entry 0 after entry 1 gives place 2, less
  // the one erased entry: 1.
  if (at > entry) at -= end - entry;
  list.insert(list.begin() + at, block.begin(), block.end());
  return at;
}

QString IndentedTemplateCode(const QString& escapedCode, const QString& before) {
  QString indent;
  qsizetype i = 0;
  while (i < before.size() && (before[i] == ' ' || before[i] == '\t')) indent += before[i++];
  // For a tab followed by "x = " the indentation is the tab and four spaces.
  indent += QString(before.size() - i, ' ');
  QString code = UnescapeText(escapedCode, "\r\n");
  // The first line gets none, as it starts at the caret.
  code.replace("\r\n", "\r\n" + indent);
  return code;
}

}  // namespace tw::ide
