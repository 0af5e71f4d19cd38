/*
 * Finds the help text for the caret: the prototype of the innermost call around it, or of the word
 * there, with the current argument marked. ComputeQuickHelp joins continued lines, lets
 * FindCallAtPosition pick the call and hands the name to QuickHelpText, which tries members and
 * variable types before WordQuickHelp tries functions and declared items. The call stack, the last
 * word's help, the line offset and the rescan flag are file-wide, so requests must run one at a
 * time, and the offset must be set before columns are turned into bytes. The end of the code
 * expands the constant hints.
 */
#include "quickhelp.h"

#include "catalog.h"
#include "completion.h"
#include "editorsettings.h"
#include "keywords.h"
#include "scancontext.h"
#include "scanreaders.h"
#include "texthelpers.h"

#include <QFile>
#include <array>

namespace tw::ide {

extern const unsigned char kConstantHints[];

namespace {

// The name is the last word read at this level. Blanks keep it and commas and operators clear it,
// so a parenthesis opened next makes it a call. The commas are those written directly inside this
// level.
struct CallLevel {
  QString name;
  int start = 0;
  int commas = 0;
};
// Entry 0 stands for the text outside all parentheses, which leaves 200 nested levels; an opening
// parenthesis beyond them adds no level.
std::array<CallLevel, 201> callStack;

struct Cache {
  const ParserData* data = nullptr;
  int line = -1;
  QString word;
  long long generation = -1;
  QString result;
} cache;
long long listGeneration = 0;

// Item changes also count those of closed files read again, which no rescan reports.
long long generation() { return StructuralScanChanges + ScanItemChanges + listGeneration; }

// The characters before the line's own start in the logical line of the last request.
int lineOffset = 0;
bool lineChanged = false;

bool isMemberKind(int k) { return k == ItemVariable || k == ItemArray || k == ItemList || k == ItemMap; }

// The UTF-8 length of the first n characters of the line's own text.
int byteColumn(const QString& text, int n) {
  // Item columns are bytes of one physical line, while n counts UTF-16 units of the joined text.
  // With lineOffset 4 and "abc,éFoo", n = 5 takes just the é and gives 2. An n before the line's
  // own start gives 0.
  return int(text.mid(lineOffset, std::max(0, n - lineOffset)).toUtf8().size());
}

// Answers the modules in search order. A module prefix on the nearest item before byteStart is
// searched alone; outside any module only the empty name is.
std::vector<std::string> moduleContext(ParserData& d, int line, int byteStart) {
  std::vector<std::string> modules;
  int l = line;
  SourceItem* before = FindLastItemBefore(d, l, byteStart);
  if (before && !before->ModulePrefix.empty()) return {before->ModulePrefix.str()};
  SourceItem* m = before;
  const int inModule = before ? FindEnclosingModule(d, l, m, modules) : 0;
  if (inModule) {
    modules.push_back(m->Name.str());
    // The IMPL:: entry comes after the plain module name, so an item found under the plain name
    // wins.
    if (m->Type == ItemModule) modules.push_back("IMPL::" + m->Name.str());
  } else {
    modules.push_back("");
  }
  return modules;
}

QString helpOfItem(const SourceItem& it) {
  const QString name = QString::fromStdString(it.Name.str());
  const std::string& data = it.StringData.str();
  if (it.Type == ItemMacro) return name + QString::fromStdString(data);
  if (data.empty()) return name + "()";
  // Text with line breaks has the part to show on its second line: "A\n(b)\nC" gives "(b)".
  const std::size_t lf = data.find('\n');
  if (lf == std::string::npos) return name + QString::fromStdString(data);
  const std::size_t lf2 = data.find('\n', lf + 1);
  return name + QString::fromStdString(data.substr(lf + 1, lf2 == std::string::npos ? std::string::npos : lf2 - lf - 1));
}

bool blankChar(QChar c) { return c == ' ' || c == '\t'; }

QuickHelp computeQuickHelp(ParserData& d, EditorDocument& doc, int line, int column, bool accessibility);

}  // namespace

// A single pass pushes a level at "(" and drops one at ")". "Foo(a, Bar(1), " ends with FOO at
// level 0 and two commas at level 1, so the answer is FOO, argument 3.
CallAtPosition FindCallAtPosition(const QString& full, int position) {
  CallAtPosition r;
  const QString text = full.left(position).toUpper();
  const int n = int(text.size());
  int depth = 0;
  callStack[0] = CallLevel{};
  bool leading = true;
  for (int i = 0; i < n;) {
    const QChar c = text[i];
    if (leading && !blankChar(c)) {
      leading = false;
      if (c == '!') {
        r.clearStatus = true;
        return r;
      }
    }
    if (c == ';') {
      // A comment ends the search unless the text before it continues on the next line. In that
      // case only the rest of this line is skipped and the open calls stay on the stack.
      const QByteArray before = text.left(i).toUtf8();
      if (!LineContinues(before.constData(), before.constData() + before.size())) {
        r.clearStatus = true;
        return r;
      }
      while (i < n && text[i] != '\n' && text[i] != '\r') ++i;
      continue;
    }
    if (c == '"' || c == '\'' || (c == '~' && i + 1 < n && text[i + 1] == '"')) {
      const bool escaped = c == '~';
      const QChar quote = escaped ? QChar('"') : c;
      // Commas and parentheses in strings must not count. Only the ~" form has backslash escapes;
      // a string still open at the position runs to the end and leaves the call around it in
      // place.
      i += escaped ? 2 : 1;
      while (i < n && text[i] != quote) i += (escaped && text[i] == '\\') ? 2 : 1;
      ++i;
      continue;
    }
    if (c == '(') {
      if (depth < 200) callStack[std::size_t(++depth)] = CallLevel{};
      ++i;
      continue;
    }
    if (c == ')') {
      if (depth >= 1) callStack[std::size_t(--depth)].name.clear();
      ++i;
      continue;
    }
    if (c == ',') {
      callStack[std::size_t(depth)].name.clear();
      ++callStack[std::size_t(depth)].commas;
      ++i;
      continue;
    }
    if (IsIdentifierChar(c.unicode())) {
      const int s = i;
      while (i < n && IsIdentifierChar(text[i].unicode())) ++i;
      callStack[std::size_t(depth)].name = text.mid(s, i - s);
      callStack[std::size_t(depth)].start = s;
      continue;
    }
    if (!blankChar(c)) callStack[std::size_t(depth)].name.clear();
    ++i;
  }
  // The word at the current level is an argument being written, so the search starts one level
  // out. Grouping parentheses have no name before them and are passed over: "Foo((a" still finds
  // FOO.
  --depth;
  while (depth > 0 && callStack[std::size_t(depth)].name.isEmpty()) --depth;
  if (depth >= 0 && !callStack[std::size_t(depth)].name.isEmpty()) {
    r.name = callStack[std::size_t(depth)].name;
    r.start = callStack[std::size_t(depth)].start;
    r.argument = callStack[std::size_t(depth) + 1].commas + 1;
  }
  return r;
}

// The module order outweighs the kind: a declare in the first module beats a macro in the second.
// The literal 6 is the tree that DumpIndex labels Imports. The index must have been built.
SourceItem* FindCallableItem(ParserData& d, std::string_view word, const std::vector<std::string>& modules) {
  for (const std::string& m : modules)
    if (const SortedModule* e = FindModuleEntry(d, m))
      for (int k : {int(ItemMacro), int(ItemProcedure), int(ItemDeclare), 6})
        if (SourceItem* it = FindTreeItem(e->Indexed[std::size_t(k)], word)) return it;
  return nullptr;
}

QString MemberQuickHelp(ParserData& d, EditorDocument* doc, const std::string& word, SourceItem* item, int line,
                        const std::vector<std::string>& path) {
  if (!item || !(isMemberKind(item->Type) || item->Type == ItemCall)) return {};
  int kind = item->Type;
  std::string type = ResolveItemType(d, doc, item, line, kind);
  if (type.empty() || !isMemberKind(kind)) return {};
  std::vector<std::string> lines;
  // Each member on the path replaces the type with its own declared type, so after the loop the
  // type is the one that should hold the word. One unknown member ends the search without help.
  for (const std::string& member : path) {
    if (!GetStructureFields(d, doc, type, lines)) return {};
    bool found = false;
    for (const std::string& m : lines)
      if (EqualsNoCase(MemberName(m), member)) {
        type = MemberType(m);
        found = true;
        break;
      }
    if (!found) return {};
  }
  if (GetStructureFields(d, doc, type, lines)) {
    for (const std::string& m : lines) {
      if (!EqualsNoCase(MemberName(m), word)) continue;
      const std::string fieldType = MemberType(m);
      SourceItem* proto = FindPrototypeForType(d, doc, fieldType);
      if (!proto || proto->StringData.empty()) return {};
      const std::size_t sep = fieldType.find("::");
      // A field has help only through a prototype type; "Mod::Proto" is shown as "Proto" and the
      // prototype's text.
      return QString::fromStdString((sep == std::string::npos ? fieldType : fieldType.substr(sep + 2)) +
                                    proto->StringData.str());
    }
    return {};
  }
  if (GetInterfaceMethods(d, doc, type, lines))
    for (const std::string& m : lines)
      if (EqualsNoCase(InterfaceMethodName(m), word)) {
        const std::size_t open = m.find('(');
        return QString::fromStdString(InterfaceMethodName(m)) +
               (open == std::string::npos ? QString() : QString::fromStdString(m.substr(open)).trimmed());
      }
  return {};
}

QString WordQuickHelp(ParserData& d, EditorDocument& doc, const QString& text, const QString& word, int line, int wordStart) {
  if (cache.data == &d && cache.line == line && cache.word == word && cache.generation == generation()) return cache.result;
  CompilerLists& lists = compilerLists();
  QString help;
  const QByteArray bytes = word.toUtf8();
  if (word.size() > 2 && word.endsWith('_')) {
    const int api = lists.FindApiFunction(bytes.constData(), int(bytes.size()));
    if (api >= 0) {
      const QString proto = lists.ApiFunctionPrototype(api);
      help = lists.ApiFunctionName(api) + "_" +
             (proto.isEmpty() ? "() - " + Language(QStringLiteral("Misc"), QStringLiteral("NoQuickHelp")) : proto);
    }
  }
  if (help.isEmpty()) {
    const int fn = lists.CompilerFunctionIndex(word.toUpper());
    if (fn >= 0) {
      const QString name = lists.CompilerFunctionName(fn);
      const QString proto = lists.FunctionPrototype(name);
      help = name + (proto.isEmpty() ? QStringLiteral("()") : proto);
    } else if (!word.startsWith('#')) {
      BuildItemIndex(d, &doc);
      const std::vector<std::string> modules = moduleContext(d, line, byteColumn(text, wordStart));
      const std::string w = bytes.toStdString();
      SourceItem* it = FindCallableItem(d, w, modules);
      // Sources are indexed one by one and only until the first hit; the current source has been
      // tried before them.
      for (ScanSource& s : scanWorkspace().OtherSources(&d, true)) {
        if (it) break;
        BuildItemIndex(*s.data, s.doc, s.isCode);
        it = FindCallableItem(*s.data, w, modules);
      }
      if (it) help = helpOfItem(*it);
    }
  }
  // The counters are read again after the search, so that changes during it do not make the entry
  // stale at once. Empty results are kept too.
  cache = Cache{&d, line, word, generation(), help};
  return help;
}

QString QuickHelpText(ParserData& d, EditorDocument& doc, const QString& text, const QString& word, int line, int wordStart) {
  // The line's items must match the typed text before any lookup by column.
  if (RescanLine({d, doc, true}, line)) lineChanged = true;
  BuildItemIndex(d, &doc);
  if (wordStart >= 1) {
    const std::string lineBytes = doc.LineBytes(line).toStdString();
    FieldChain chain;
    // Once a field chain is recognised its answer is final, even when empty, so a member never
    // shows the help of a function with the same name.
    if (ParseFieldChain(d, &doc, lineBytes, byteColumn(text, wordStart) - 1, line, chain))
      return MemberQuickHelp(d, &doc, word.toStdString(), chain.base, chain.line, chain.fields);
  }
  if (SourceItem* it = FindItemAtColumn(d, line, byteColumn(text, wordStart));
      it && (it->Type == ItemVariable || it->Type == ItemCall)) {
    int kind = it->Type;
    const std::string type = ResolveItemType(d, &doc, it, line, kind);
    if (kind == ItemVariable)
      if (SourceItem* proto = FindPrototypeForType(d, &doc, type); proto && !proto->StringData.empty())
        return QString::fromStdString(proto->Name.str() + proto->StringData.str());
  }
  return WordQuickHelp(d, doc, text, word, line, wordStart);
}

QuickHelp ComputeQuickHelp(ParserData& d, EditorDocument& doc, int line, int column, bool accessibility) {
  lineChanged = false;
  // The flag is copied here, outside the worker, so that each of its early returns reports it.
  QuickHelp q = computeQuickHelp(d, doc, line, column, accessibility);
  q.itemsChanged = lineChanged;
  return q;
}

namespace {

QuickHelp computeQuickHelp(ParserData& d, EditorDocument& doc, int line, int column, bool accessibility) {
  QuickHelp q;
  if (IsLongLine(doc, line)) return q;
  int offset = 0;
  const QString text = GetLogicalLineText(doc, true, line, &offset);
  lineOffset = offset;
  const int position = column + offset;
  if (position > text.size()) {
    q.keep = true;
    return q;
  }
  const CallAtPosition call = FindCallAtPosition(text, position);
  if (call.clearStatus) return q;
  if (call.name.isEmpty()) {
    int s = 0, e = 0;
    if (FindWordBounds(text, int(text.size()), position, s, e, 0))
      q.text = QuickHelpText(d, doc, text, text.mid(s, e - s + 1), line, s);
    return q;
  }
  q.text = QuickHelpText(d, doc, text, text.mid(call.start, call.name.size()), line, call.start);
  const QString& help = q.text;
  const qsizetype first = help.indexOf('(');
  if (first < 0 || !help.contains(')')) return q;
  QString copy = help;
  int depth = 1;
  qsizetype i = first + 1;
  for (; i < copy.size(); ++i) {
    const QChar c = copy[i];
    if (c == '"' || c == '\'' || (c == '~' && i + 1 < copy.size() && copy[i + 1] == '"')) {
      const bool escaped = c == '~';
      const QChar quote = escaped ? QChar('"') : c;
      // Strings are blanked character by character, so their commas and parentheses do not count
      // while indexes into the copy still fit the help text.
      copy[i] = ' ';
      if (escaped) copy[++i] = ' ';
      for (++i; i < copy.size() && copy[i] != quote; ++i) {
        if (escaped && copy[i] == '\\' && i + 1 < copy.size()) copy[i++] = ' ';
        copy[i] = ' ';
      }
      if (i < copy.size()) copy[i] = ' ';
      continue;
    }
    if (c == '(') ++depth;
    else if (c == ')' && --depth == 0) break;
  }
  copy.truncate(i);
  QString right = copy;
  while (right.endsWith(' ')) right.chop(1);
  if (right.endsWith('(')) return q;
  // For "Foo(a, b [, c])" and argument 2, p is the comma at 5 and e the one at 10; trimming moves
  // them to 6 and 8, which marks "b" as [7, 8). An argument beyond the prototype's last comma
  // leaves the text unmarked.
  qsizetype p = first;
  for (int a = 1; a < call.argument; ++a) {
    p = copy.indexOf(',', p + 1);
    if (p < 0) return q;
  }
  qsizetype e = copy.indexOf(',', p + 1);
  if (e < 0) e = copy.size();
  auto skip = [](QChar c) { return c == ' ' || c == ',' || c == '[' || c == ']'; };
  while (p + 1 < e && skip(copy[p + 1])) ++p;
  while (e - 1 > p && skip(copy[e - 1])) --e;
  if (accessibility) {
    q.text = help.left(p + 1) + "   => " + help.mid(p + 1, e - p - 1) + " <=   " + help.mid(e);
    return q;
  }
  q.markStart = int(p + 1);
  q.markEnd = int(e);
  return q;
}

}  // namespace

// A row "Foo,2,A_*,B" fills the key "foo,2" with the constants that start with A_, then B. A later
// row with the same key replaces the earlier list.
void BuildConstantHints() {
  std::map<QString, QStringList>& hints = constantHints();
  hints.clear();
  const QStringList all = compilerLists().NamesWithPrefix(CompilerLists::Constants, QString());
  for (const QString& row : QString::fromUtf8(reinterpret_cast<const char*>(kConstantHints)).split('\n', Qt::SkipEmptyParts)) {
    const QStringList f = row.trimmed().split(',');
    if (f.size() < 3) continue;
    QStringList& list = hints[f[0].toLower() + "," + f[1]];
    list.clear();
    for (qsizetype k = 2; k < f.size(); ++k) {
      if (!f[k].endsWith('*')) {
        list << f[k];
        continue;
      }
      const QString stem = f[k].chopped(1);
      for (const QString& c : all)
        if (c.startsWith(stem, Qt::CaseInsensitive)) list << c;
    }
  }
  // Makes the cached word help stale.
  ++listGeneration;
}

void CompilerListsReloaded() { BuildConstantHints(); }

}  // namespace tw::ide
