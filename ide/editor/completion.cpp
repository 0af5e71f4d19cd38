/*
 * Works out which words can complete the text before the caret. CollectCompletion empties the
 * shared candidate set, finds the typed word and picks one of three ways: members of a structure,
 * names behind a module prefix, or plain names. The structure way reads the line backwards to a
 * base and its fields, then AddStructureMemberCandidates follows the types field by field. The
 * other two gather from the compiler's lists, this source and the other sources. Candidates and
 * constant hints live at file level, so a new collection replaces the result of the last.
 */
#include "completion.h"

#include "editorsettings.h"
#include "keywords.h"
#include "scancontext.h"
#include "texthelpers.h"

#include <algorithm>

namespace tw::ide {

namespace {

// An item's first line holds its base or its parameters, and later lines hold members. Without a
// line break find gives npos and the whole text comes back.
std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

std::string withoutBlanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (!IsBlank(c)) r += c;
  return r;
}

std::string trimmed(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (IsBlank(s[a]) || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (IsBlank(s[b - 1]) || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

bool startsNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// Identifier bytes of the line texts: the table's characters and the bytes of UTF-8 sequences.
bool identAt(const std::string& s, int i) {
  // Indexes outside the line are allowed and simply do not match, which is what ends the backward
  // loops at -1.
  if (i < 0 || i >= int(s.size())) return false;
  // Plain char may be signed, and then no byte would reach 0x80 and UTF-8 names would break off.
  const unsigned char c = static_cast<unsigned char>(s[std::size_t(i)]);
  return c >= 0x80 || IsIdentifierByte(c);
}
bool blankAt(const std::string& s, int i) { return i >= 0 && i < int(s.size()) && IsBlank(s[std::size_t(i)]); }
// The zero byte outside the line matches none of the characters compared with, so callers need no
// range checks of their own.
char at(const std::string& s, int i) { return i >= 0 && i < int(s.size()) ? s[std::size_t(i)] : '\0'; }

// Gives p itself when no blank stands there, and -1 when there are only blanks back to the start
// of the line.
int backBlanks(const std::string& s, int p) {
  while (blankAt(s, p)) --p;
  return p;
}

// Each pass shortens the text further, so the earliest of the characters wins whatever their
// order: "Name.s{16}" with "[({." becomes "Name.s" and then "Name".
std::string cutAtFirst(std::string s, std::string_view chars) {
  for (char c : chars) {
    const std::size_t k = s.find(c);
    if (k != std::string::npos) s.resize(k);
  }
  return s;
}

// Calls are let through at this point; AddStructureMemberCandidates drops them later unless the
// resolved kind is a variable, array, list or map.
bool isValueItem(const SourceItem* it) {
  return it && (it->Type == ItemVariable || it->Type == ItemArray || it->Type == ItemList || it->Type == ItemMap ||
                it->Type == ItemCall);
}

using Visited = std::set<std::string>;

// Declared early because a base is read through membersOf again, which makes these functions
// recursive.
bool membersOf(ParserData& d, EditorDocument* doc, std::string_view typeName, int kind, std::vector<std::string>& members,
               int depth, Visited& visited);

// The declared part of a module is asked before its implementation, which is kept under the name
// with "IMPL::" in front. The empty module has no such second part.
SourceItem* findDeclared(ParserData& d, const std::string& name, const std::string& module, int kind) {
  const SortedModule* e = FindModuleEntry(d, module);
  SourceItem* it = e ? FindTreeItem(e->Indexed[std::size_t(kind)], name) : nullptr;
  if (!it && !module.empty())
    if (const SortedModule* impl = FindModuleEntry(d, "IMPL::" + module)) it = FindTreeItem(impl->Indexed[std::size_t(kind)], name);
  return it;
}

// Puts the inherited members in front of the type's own, so callers run it before adding theirs.
void appendBase(ParserData& d, EditorDocument* doc, SourceItem* item, int kind, std::vector<std::string>& members,
                int depth, Visited& visited) {
  const std::string base = ResolveVariableType(d, doc, item, item->SortedLine, firstLine(item->StringData.str()));
  if (base.empty()) return;
  // A list of its own is needed, because membersOf clears the list it is given.
  std::vector<std::string> inherited;
  membersOf(d, doc, base, kind, inherited, depth + 1, visited);
  members.insert(members.end(), inherited.begin(), inherited.end());
}

// An open source: the body read from its text, up to where an unterminated block ends it.
bool readOpen(ParserData& d, EditorDocument& doc, const std::string& name, const std::string& module, int kind,
              std::vector<std::string>& members, int depth, Visited& visited) {
  // The lookup below goes through the index, so that has to match the document's current text
  // first.
  BuildItemIndex(d, &doc);
  SourceItem* item = findDeclared(d, name, module, kind);
  if (!item || item->Position < 0) return false;
  // Base members are added before the body is known to be readable; this count lets a failure take
  // them out again.
  const std::size_t before = members.size();
  const std::intptr_t start = doc.PositionFromLine(item->SortedLine) + item->Position + item->FullLength;
  appendBase(d, &doc, item, kind, members, depth, visited);
  int l = 0;
  SourceItem* end = FindBodyEnd(d, item, kind, l);
  // Without an end keyword stop is 0, and the test below fails just as it does for an empty body.
  const std::intptr_t stop = end ? doc.PositionFromLine(l) + end->Position : 0;
  if (!end || stop <= start) {
    members.resize(before);
    return false;
  }
  const QByteArray body = doc.TextRange(start, stop);
  std::vector<std::string> lines;
  if (kind == ItemStructure) {
    CollectStructureFields(body.constData(), std::size_t(body.size()), lines);
    // Field types are resolved from the place of the structure, not from the place where the
    // completion was asked for.
    for (const std::string& m : lines) members.push_back(ResolveTypeSuffix(d, &doc, item, item->SortedLine, m));
  } else {
    CollectInterfaceMethods(body.constData(), std::size_t(body.size()), lines);
    members.insert(members.end(), lines.begin(), lines.end());
  }
  return true;
}

// A closed file: its kept scan result holds the base and the member lines.
bool readClosed(ParserData& d, const std::string& name, const std::string& module, int kind,
                std::vector<std::string>& members, int depth, Visited& visited) {
  // No index is built for a closed file here; without a valid one the file just gives no answer.
  if (!d.SortedValid) return false;
  SourceItem* item = findDeclared(d, name, module, kind);
  if (!item) return false;
  appendBase(d, nullptr, item, kind, members, depth, visited);
  const std::string& text = item->StringData.str();
  // The first line break ends the base line, and each further line is a member. For
  // "Base\nx.l\ny.l" p is 4 and q is 8, giving "x.l", then the open end gives "y.l".
  for (std::size_t p = text.find('\n'); p != std::string::npos;) {
    const std::size_t q = text.find('\n', p + 1);
    const std::string m = text.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1);
    members.push_back(kind == ItemStructure ? ResolveTypeSuffix(d, nullptr, item, item->SortedLine, m) : m);
    p = q;
  }
  return true;
}

// Looks in a fixed order and stops at the first answer: the compiler's lists, the asking document,
// other open sources, closed files. The list is emptied first, so a failure does not leave a
// caller's old entries in place.
bool membersOf(ParserData& d, EditorDocument* doc, std::string_view typeName, int kind, std::vector<std::string>& members,
               int depth, Visited& visited) {
  members.clear();
  // The depth limit bounds long chains of bases, while the visited set below catches circles.
  if (depth > 50 || (kind != ItemStructure && kind != ItemInterface) || typeName.empty()) return false;
  // Geo::Point splits into the module Geo and the name Point; a name without a double colon
  // belongs to the empty module.
  const std::size_t sep = typeName.find("::");
  const std::string module = sep == std::string_view::npos ? "" : std::string(typeName.substr(0, sep));
  const std::string name = trimmed(sep == std::string_view::npos ? typeName : typeName.substr(sep + 2));
  // Each name is read once per query, in any letter case, so a type that extends itself through
  // others ends here instead of recursing.
  if (!visited.insert(LowerAscii(module) + "::" + LowerAscii(name)).second) return false;
  CompilerLists& lists = compilerLists();
  const QString qname = QString::fromStdString(name);
  QStringList answer;
  // A qualified name skips the compiler's lists, whose names carry no module.
  if (module.empty() && lists.HasName(kind == ItemStructure ? CompilerLists::Structures : CompilerLists::Interfaces, qname) &&
      lists.QueryMembers(kind, qname, answer)) {
    for (const QString& a : answer) members.push_back(a.toStdString());
    return true;
  }
  if (doc && readOpen(d, *doc, name, module, kind, members, depth, visited)) return true;
  // The list is gone through twice, so that the text of any open source is preferred to the kept
  // scan of a closed file.
  std::vector<ScanSource> others = scanWorkspace().OtherSources(&d);
  for (ScanSource& s : others)
    if (s.doc && readOpen(*s.data, *s.doc, name, module, kind, members, depth, visited)) return true;
  for (ScanSource& s : others)
    if (!s.doc && readClosed(*s.data, name, module, kind, members, depth, visited)) return true;
  return false;
}

// The line with its string, character and escaped string literals made blanks.
std::string blankLiterals(std::string s) {
  // The length stays the same, so an index found in the result also holds for the raw line.
  // Backslashes and brackets inside literals can then no longer pass for field access.
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool escaped = s[i] == '~' && i + 1 < s.size() && s[i + 1] == '"';
    if (s[i] != '"' && s[i] != '\'' && !escaped) continue;
    const char quote = escaped ? '"' : s[i];
    std::size_t j = i + (escaped ? 2 : 1);
    while (j < s.size() && s[j] != quote) j += (escaped && s[j] == '\\' && j + 1 < s.size()) ? 2 : 1;
    // A literal without a closing quote is blanked up to the end of the line.
    const std::size_t stop = std::min(j + 1, s.size());
    std::fill(s.begin() + std::ptrdiff_t(i), s.begin() + std::ptrdiff_t(stop), ' ');
    i = stop - 1;
  }
  return s;
}

// Back from p over a balanced group closed at p; the index before its opening bracket.
int backGroup(const std::string& s, int p) {
  // Counts one kind of bracket. In a(b(1)) with p at 6 the depth runs 1, 2, 1, 0, and the result
  // is 0, the index of a.
  const char close = at(s, p), open = close == ')' ? '(' : '[';
  int depth = 0;
  for (; p >= 0; --p) {
    if (s[std::size_t(p)] == close) ++depth;
    else if (s[std::size_t(p)] == open && --depth == 0) return p - 1;
  }
  // The opening bracket is not on this line. No name can end at -1, so the caller's chain stops
  // there.
  return -1;
}

// A name ending at p: its first index (p moves before it), or -1 when none ends there.
int backName(const std::string& s, int& p) {
  // A name may end in a dollar sign but not in a star; the star is accepted further left, where it
  // marks a pointer.
  if (at(s, p) != '$' && !identAt(s, p)) return -1;
  if (at(s, p) == '$') --p;
  while (identAt(s, p) || at(s, p) == '*') --p;
  return p + 1;
}

// The name that ends at p, with a qualifier or a type suffix passed over; its start or -1.
int backDeclaredName(const std::string& s, int& p, std::string& name) {
  const int end = p;
  int start = backName(s, p);
  if (start < 0) return -1;
  name = s.substr(std::size_t(start), std::size_t(end - start + 1));
  p = backBlanks(s, p);
  // A qualifier is passed over without changing the result: for Geo::Pos the name stays Pos and
  // start stays on its P, while p moves to before Geo.
  if (at(s, p) == ':' && at(s, p - 1) == ':') {
    p = backBlanks(s, p - 2);
    // Tried on a copy, so that p keeps its place when no name stands before the colons.
    int m = p;
    if (backName(s, m) >= 0) p = backBlanks(s, m);
  } else if (at(s, p) == '.') {
    // The word read first was the type, so name and start are taken again from the left of the
    // dot: Pos.Point gives Pos.
    p = backBlanks(s, p - 1);
    const int e = p;
    start = backName(s, p);
    if (start < 0) return -1;
    name = s.substr(std::size_t(start), std::size_t(e - start + 1));
    p = backBlanks(s, p);
  }
  return start;
}

// The fields written after the With's base on its own line.
void withLineFields(const std::string& raw, std::size_t from, std::vector<std::string>& out) {
  // Blanking keeps the columns, so from, measured on the raw line, fits here too.
  const std::string s = blankLiterals(raw);
  std::size_t p = from;
  auto blanks = [&] {
    while (p < s.size() && IsBlank(s[p])) ++p;
  };
  auto name = [&] {
    std::string n;
    while (p < s.size() && (identAt(s, int(p)) || s[p] == '*')) n += s[p++];
    if (p < s.size() && s[p] == '$') n += s[p++];
    return n;
  };
  // Each round passes an optional type and one bracket group, then needs a backslash and a name.
  // After the base Pos, the text ".Line\Start(2)\X" gives Start and X.
  for (;;) {
    blanks();
    if (p < s.size() && s[p] == '.') {
      ++p;
      blanks();
      name();
      blanks();
      if (p + 1 < s.size() && s[p] == ':' && s[p + 1] == ':') {
        p += 2;
        blanks();
        name();
      }
    }
    blanks();
    if (p < s.size() && (s[p] == '(' || s[p] == '[')) {
      const char open = s[p], close = open == '(' ? ')' : ']';
      int depth = 0;
      for (; p < s.size(); ++p) {
        if (s[p] == open) ++depth;
        else if (s[p] == close && --depth == 0) break;
      }
      // p stands on the closing bracket. When the group never closed it is already at the end, and
      // the test below returns.
      if (p < s.size()) ++p;
    }
    blanks();
    if (p >= s.size() || s[p] != '\\') return;
    ++p;
    blanks();
    const std::string n = name();
    if (n.empty()) return;
    out.push_back(n);
  }
}

// Shared by all collections and reached from outside through completionCandidates.
CandidateSet candidateSet;
// The key is the call's name in lower case, a comma and the argument index, such as "makebox,2".
std::map<QString, QStringList> hints;

}  // namespace

// Takes a stored member line apart: "Array *Items.Node(10)" loses the container word, then the
// star, then what follows the bracket and the dot, and leaves Items.
std::string MemberName(std::string_view line) {
  std::string s(line);
  // The container words are compared with a blank behind them, so a tab there has to become one
  // first.
  std::replace(s.begin(), s.end(), '\t', ' ');
  s = trimmed(s);
  for (std::string_view w : {"Array ", "List ", "Map "})
    if (startsNoCase(s, w)) {
      s = s.substr(w.size());
      break;
    }
  std::string r;
  for (char c : s)
    if (c != ' ' && c != '*') r += c;
  return cutAtFirst(r, "[({.");
}

// Returns the word in the spelling used here, whatever the line has, so callers can compare it
// exactly. The result is empty for a plain field.
std::string MemberContainer(std::string_view line) {
  std::string s(line);
  std::replace(s.begin(), s.end(), '\t', ' ');
  s = trimmed(s);
  for (std::string_view w : {"Array", "List", "Map"})
    if (s.size() > w.size() && startsNoCase(s, w) && s[w.size()] == ' ') return std::string(w);
  return {};
}

// Brackets are cut off before the dot is looked for, so a dot within them is not taken for the
// type. "Items.Geo::Node[4]" gives Geo::Node, and a field without a type gives an empty text.
std::string MemberType(std::string_view line) {
  const std::string s = cutAtFirst(withoutBlanks(line), "[({");
  const std::size_t dot = s.find('.');
  return dot == std::string::npos ? std::string() : s.substr(dot + 1);
}

// The parameter list goes first, since its parameters may have dots of their own: "Get.i(x.l)"
// becomes "Get.i" and then "Get".
std::string InterfaceMethodName(std::string_view line) {
  std::string s = withoutBlanks(line);
  s = s.substr(0, s.find('('));
  return s.substr(0, s.find('.'));
}

// Each query starts with a fresh set of visited names, so an earlier query cannot block a type.
bool GetStructureMembers(ParserData& d, EditorDocument* doc, std::string_view typeName, int kind,
                         std::vector<std::string>& members, int depth) {
  Visited visited;
  return membersOf(d, doc, typeName, kind, members, depth, visited);
}

// Reads backwards from column and fills chain with the base item, its line and the fields from
// left to right. It returns false when no backslash stands there or no base is found.
bool ParseFieldChain(ParserData& d, EditorDocument* doc, const std::string& lineText, int column, int line,
                     FieldChain& chain) {
  chain = FieldChain{};
  chain.line = line;
  const std::string s = blankLiterals(lineText);
  // The column may lie behind the line's end. For an empty line the clamp gives -1, which the next
  // test turns away.
  int p = backBlanks(s, std::min(column, int(s.size()) - 1));
  if (at(s, p) != '\\') return false;
  int firstBackslash = p;
  std::vector<std::string> fields;
  // Each round goes from one backslash to the next on its left. "a\b(1)\c\" meets c, then b behind
  // its brackets, then a, which has no backslash before it and becomes the base with the fields b
  // and c.
  while (at(s, p) == '\\') {
    firstBackslash = p;
    p = backBlanks(s, p - 1);
    if (at(s, p) == ')' || at(s, p) == ']') p = backBlanks(s, backGroup(s, p));
    std::string name;
    const int start = backDeclaredName(s, p, name);
    // Nothing that could be a name stands left of this backslash, so the base has to come from a
    // With.
    if (start < 0) break;
    if (at(s, p) == '\\') {
      // The names come from right to left, so each goes to the front.
      fields.insert(fields.begin(), name);
      continue;
    }
    SourceItem* it = FindItemAtColumn(d, line, start);
    if (isValueItem(it)) {
      chain.base = it;
      chain.fields = std::move(fields);
      return true;
    }
    break;
  }
  // The chain starts with a backslash: the base is that of the With around the line.
  int l = line;
  SourceItem* it = FindLastItemBefore(d, l, firstBackslash);
  while (it) {
    if (it->Type == ItemKeyword && it->NumericData == Keyword_With) break;
    // Meeting the start of a macro means that the place lies inside it, and a With outside the
    // macro is not used.
    if ((it->Type == ItemKeyword && it->NumericData == Keyword_EndWith) || it->Type == ItemMacro) return false;
    // A macro that is met from its end is passed as a whole, so a With inside it is not taken for
    // the surrounding one.
    if (it->Type == ItemEndMacro)
      while (it && it->Type != ItemMacro) it = PreviousItem(d, l, it);
    if (!it) return false;
    it = PreviousItem(d, l, it);
  }
  if (!it) return false;
  int bl = l;
  SourceItem* base = NextItem(d, bl, it);
  if (base && (base->Type == ItemFoldStart || base->Type == ItemFoldEnd)) base = NextItem(d, bl, base);
  // The base has to stand on the With's own line; an item found on a later line does not belong to
  // it.
  if (!isValueItem(base) || bl != l) return false;
  chain.base = base;
  // The base's type must be resolved from the With's line, not from the line of the caret.
  chain.line = l;
  std::vector<std::string> withFields;
  if (doc && base->Position >= 0) {
    const std::string withLine = doc->LineBytes(l).toStdString();
    // A use has no declaration length: the rest of the line starts after its name.
    const std::size_t after = std::size_t(base->Position + std::max(base->FullLength, base->Length));
    if (after < withLine.size()) withLineFields(withLine, after, withFields);
  }
  // The With's own fields come first: "With a\b" followed by "\c\" gives the base a with the
  // fields b and c.
  withFields.insert(withFields.end(), fields.begin(), fields.end());
  chain.fields = std::move(withFields);
  return true;
}

// Recognises a structure name used directly in one of three size queries, reading back from the
// backslash at i: "SizeOf(Geo::Point\" gives Geo::Point. Anything else gives an empty text.
std::string SizeQueryStructureName(const std::string& s, int i) {
  int p = backBlanks(s, i);
  if (at(s, p) != '\\') return {};
  p = backBlanks(s, p - 1);
  if (!identAt(s, p)) return {};
  const int end = p;
  while (identAt(s, p)) --p;
  // The name reaches back to the start of the line, which leaves no room for a bracket and a
  // function name.
  if (p < 0) return {};
  std::string name = s.substr(std::size_t(p + 1), std::size_t(end - p));
  p = backBlanks(s, p);
  if (p >= 1 && s[std::size_t(p)] == ':' && s[std::size_t(p - 1)] == ':') {
    p = backBlanks(s, p - 2);
    const int mend = p;
    while (identAt(s, p)) --p;
    name = s.substr(std::size_t(p + 1), std::size_t(mend - p)) + "::" + name;
    p = backBlanks(s, p);
  }
  if (at(s, p) != '(') return {};
  p = backBlanks(s, p - 1);
  for (std::string_view w : {std::string_view("OffsetOf"), std::string_view("SizeOf"), std::string_view("TypeOf")}) {
    const int len = int(w.size());
    // The length test comes first because it keeps the start index of the compared part from going
    // below zero.
    if (p < len - 1 || !EqualsNoCase(std::string_view(s).substr(std::size_t(p - len + 1), w.size()), w)) continue;
    // A longer name that merely ends in the word, such as MySizeOf, does not count.
    if (p - len >= 0 && identAt(s, p - len)) continue;
    return name;
  }
  return {};
}

// index is where the typed word starts. In "Geo :: Po" with index 7 the blanks and both colons are
// passed, and Geo is returned; blanks on either side of the colons do no harm.
std::string ModulePrefixBeforeWord(const std::string& s, int index) {
  const int length = int(s.size());
  if (index < 2 || index > length) return {};
  int p = index - 1;
  while (p > 0 && blankAt(s, p)) --p;
  if (p < 2 || at(s, p) != ':' || at(s, p - 1) != ':') return {};
  p -= 2;
  while (p > 0 && blankAt(s, p)) --p;
  const int end = p;
  while (p > 0 && identAt(s, p)) --p;
  // The loop above stops at index 0 without having tested it, so a name that begins the line is
  // told apart here.
  const int start = (p == 0 && identAt(s, 0)) ? 0 : p + 1;
  return start <= end ? s.substr(std::size_t(start), std::size_t(end - start + 1)) : std::string();
}

// ---- the candidate set -------------------------------------------------------------------

void CandidateSet::Clear() {
  // List and tree are emptied together, because the tree's values are positions in the list.
  candidates_.clear();
  FreePrefixTree(tree_);
}

void CandidateSet::Add(const QString& text) {
  candidates_ << text;
  // Positions are stored from 1, since 0 stands for a node without a value. A text the tree
  // already knows keeps its first position, so WithPrefix does not list it twice.
  if (!PrefixTreeValue(tree_, text)) AddToPrefixTree(tree_, text.toLower(), std::int32_t(candidates_.size()));
}

QStringList CandidateSet::WithPrefix(const QString& prefix) const {
  std::vector<std::int32_t> values;
  if (prefix.isEmpty()) {
    ListPrefixTreeValues(tree_, values);
  } else if (const PrefixTreeNode* n = FindPrefixTreeNode(tree_, prefix, false)) {
    // The collecting call starts at the children, so a candidate equal to the prefix itself has to
    // be taken here.
    if (n->value) values.push_back(n->value);
    CollectPrefixTreeValues(n->child.get(), values);
  }
  QStringList out;
  for (std::int32_t v : values) out << candidates_[v - 1];
  return out;
}

CandidateSet& completionCandidates() { return candidateSet; }
std::map<QString, QStringList>& constantHints() { return hints; }

// ---- collecting --------------------------------------------------------------------------

void AddItemCandidate(const SourceItem& item) {
  QString text = QString::fromStdString(item.Name.str());
  if (editorSettings().AddBrackets) {
    // Without blanks an empty parameter list is exactly "()", which then gets both brackets;
    // otherwise the bracket is left open for typing the arguments.
    const std::string params = withoutBlanks(firstLine(item.StringData.str()));
    switch (item.Type) {
      case ItemProcedure:
      case ItemDeclare: text += params == "()" ? "()" : "("; break;
      case ItemMacro:
        // A macro can have no parameter list at all, and then nothing is added.
        if (params == "()") text += "()";
        else if (params.find('(') != std::string::npos) text += "(";
        break;
      case ItemArray:
      case ItemMap:
      case ItemCall: text += "("; break;
      case ItemList: text += "()"; break;
      case ItemDeclareModule: text += "::"; break;
      default: break;
    }
  }
  candidateSet.Add(text);
}

// Follows the chain from the base's type and offers the members of the last type reached. Without
// a base, directType is taken as it is, and structure fields are offered as bare names.
void AddStructureMemberCandidates(ParserData& d, EditorDocument* doc, const std::string& word, const std::string& directType,
                                  SourceItem* base, int baseLine, const std::vector<std::string>& chain,
                                  std::string& structureName) {
  (void)word;
  const EditorSettings& set = editorSettings();
  const bool direct = !base;
  std::string type = directType;
  if (base) {
    if (!isValueItem(base)) return;
    int kind = base->Type;
    type = ResolveItemType(d, doc, base, baseLine, kind);
    if (type.empty() || !(kind == ItemVariable || kind == ItemArray || kind == ItemList || kind == ItemMap)) return;
  }
  // Kept in step with type below, so the caller learns which structure the offered members belong
  // to.
  structureName = type;
  // One round for each field and one more that offers. With the fields b and c, round 0 moves to
  // the type of b, round 1 to that of c, and round 2 lists the members.
  for (std::size_t step = 0; step <= chain.size(); ++step) {
    const bool pending = step < chain.size();
    candidateSet.Clear();
    std::vector<std::string> lines;
    if (GetStructureFields(d, doc, type, lines)) {
      bool found = false;
      for (const std::string& m : lines) {
        const std::string name = MemberName(m), fieldType = MemberType(m), container = MemberContainer(m);
        // Member lines can hold compiler directives and union keywords, which are not fields to
        // offer.
        if (EqualsNoCase(name, "CompilerIf") || EqualsNoCase(name, "CompilerElseIf") ||
            EqualsNoCase(name, "StructureUnion") || EqualsNoCase(name, "EndStructureUnion"))
          continue;
        if (pending) {
          if (EqualsNoCase(name, chain[step])) {
            type = structureName = fieldType;
            found = true;
            break;
          }
          continue;
        }
        std::string text = name;
        if (set.AddBrackets && !direct) {
          // The container decides first, then a fixed array size, because an element has to be
          // chosen before its type matters.
          const char* suffix = container == "Array" ? "(" : container == "List" ? "()" : container == "Map" ? "("
                               : m.find('[') != std::string::npos ? "[" : nullptr;
          if (suffix) {
            text += suffix;
          } else if (SourceItem* proto = FindPrototypeForType(d, doc, fieldType); proto && !proto->StringData.empty()) {
            // A field whose type is a prototype can be called, so it gets brackets like a
            // procedure.
            text += withoutBlanks(firstLine(proto->StringData.str())) == "()" ? "()" : "(";
          } else if (!fieldType.empty()) {
            std::vector<std::string> sub;
            // A type with members of its own gets a backslash, so typing can go on with the next
            // field.
            if (GetStructureFields(d, doc, fieldType, sub) || GetInterfaceMethods(d, doc, fieldType, sub)) text += "\\";
          }
        }
        candidateSet.Add(QString::fromStdString(text));
      }
      // An unknown field breaks the chain, and offering members of the type before it would
      // mislead.
      if (pending && !found) {
        candidateSet.Clear();
        return;
      }
      if (!pending) return;
      continue;
    }
    if (GetInterfaceMethods(d, doc, type, lines)) {
      // Methods lead to no further type here, so a field still to be followed ends without
      // candidates.
      if (pending) {
        candidateSet.Clear();
        return;
      }
      for (const std::string& m : lines) {
        std::string text = InterfaceMethodName(m);
        if (set.AddBrackets) {
          const std::size_t open = m.find('(');
          const std::string params = open == std::string::npos ? "" : withoutBlanks(std::string_view(m).substr(open));
          text += (direct || params == "()") ? "()" : "(";
        }
        candidateSet.Add(QString::fromStdString(text));
      }
    }
    return;
  }
}

namespace {

// Declarations have no switch of their own and follow the one for procedures. The range test
// guards the array of switches.
bool kindOn(int k) {
  const EditorSettings& s = editorSettings();
  if (k == ItemDeclare) return s.ItemKinds[ItemProcedure] != 0;
  return k >= 0 && k < 13 && s.ItemKinds[k] != 0;
}

// The items of a sorted tree whose name begins with the word (any case); all for "".
template <class F>
void forPrefix(const NameTree& tree, const std::string& word, F f) {
  // The names are sorted in lower case, so the matches stand side by side: "po" starts at point,
  // takes pos and stops at print. An empty word starts at the beginning and matches all.
  const std::string key = LowerAscii(word);
  auto it = std::lower_bound(tree.begin(), tree.end(), key, [](const auto& e, const std::string& k) { return e.first < k; });
  for (; it != tree.end() && it->first.compare(0, key.size(), key) == 0; ++it) f(it->second);
}

void addSourceItems(ParserData& d, const std::vector<std::string>& modules, const std::string& word, SourceItem* skip,
                    bool prefixMode) {
  if (!d.SortedValid) return;
  for (int k = 0; k < kSortedTreeCount; ++k) {
    if (k == ItemConstant || k == 6 || !kindOn(k)) continue;
    // Names of declared modules are taken from the main module alone, and not behind a prefix,
    // where a member of the named module is wanted.
    if (k == ItemDeclareModule) {
      if (prefixMode || !d.MainModule) continue;
      forPrefix(d.MainModule->Indexed[std::size_t(k)], word, [&](SourceItem* it) {
        // The item under the caret is the unfinished word itself, which would otherwise be offered
        // as its own completion.
        if (it != skip) AddItemCandidate(*it);
      });
      continue;
    }
    for (const std::string& m : modules)
      if (const SortedModule* e = FindModuleEntry(d, m))
        forPrefix(e->Indexed[std::size_t(k)], word, [&](SourceItem* it) {
          if (it != skip) AddItemCandidate(*it);
        });
  }
}

void addSourceConstants(ParserData& d, const std::vector<std::string>& modules, const std::string& word, SourceItem* skip,
                        bool hint) {
  // Behind a module prefix the word can still be empty; constants then wait for the first
  // character.
  if (!d.SortedValid || word.empty()) return;
  for (const std::string& m : modules)
    if (const SortedModule* e = FindModuleEntry(d, m))
      forPrefix(e->Indexed[ItemConstant], word, [&](SourceItem* it) {
        if (it == skip) return;
        const QString name = QString::fromStdString(it->Name.str());
        // With a hint in force, compiler constants come from the hint's list. One that the source
        // also mentions must not slip in past it.
        if (hint && name.startsWith("#QV_", Qt::CaseInsensitive) && compilerLists().HasName(CompilerLists::Constants, name))
          return;
        candidateSet.Add(name);
      });
}

// Offers the variables, arrays, lists and maps of the procedure around the caret, including those
// that appear below it, since the walk runs to the procedure's end.
void addLocals(ParserData& d, int line, SourceItem* typed) {
  const EditorSettings& s = editorSettings();
  if (!s.ItemKinds[0] && !s.ItemKinds[1] && !s.ItemKinds[2] && !s.ItemKinds[3]) return;
  int l = line;
  SourceItem* start = typed ? typed->Previous : nullptr;
  if (!start) {
    // With no earlier item to start from, the nearest line above that has items is used; a place
    // with nothing above it has no locals.
    for (l = line - 1; l >= 0 && !d.SourceItemArray[std::size_t(l)].Last; --l) {}
    if (l < 0) return;
    start = d.SourceItemArray[std::size_t(l)].Last;
  }
  SourceItem* proc = FindEnclosingProcedure(d, l, start);
  if (!proc) return;
  for (SourceItem* x = NextItem(d, l, proc); x && x->Type != ItemEndProcedure; x = NextItem(d, l, x)) {
    const bool macro = x->Type == ItemMacro;
    // Names inside these blocks are not locals of the procedure, so the walk jumps to the matching
    // end.
    if (macro || (x->Type == ItemKeyword && (x->NumericData == Keyword_Structure || x->NumericData == Keyword_Interface ||
                                             x->NumericData == Keyword_Import))) {
      const int endId = macro ? 0 : x->NumericData == Keyword_Structure ? Keyword_EndStructure
                               : x->NumericData == Keyword_Interface ? Keyword_EndInterface : Keyword_EndImport;
      SourceItem* y = NextItem(d, l, x);
      while (y && !(macro ? y->Type == ItemEndMacro : (y->Type == ItemKeyword && y->NumericData == endId))) y = NextItem(d, l, y);
      // The block is not closed, so what follows cannot be told from its contents and the walk
      // stops.
      if (!y) return;
      // Set to the end item, from which the loop's own step goes on behind the block.
      x = y;
      continue;
    }
    if (x->Type >= ItemVariable && x->Type <= ItemMap && s.ItemKinds[x->Type] && x != typed && x->NumericData != 1)
      AddItemCandidate(*x);
  }
}

void collectCandidates(const CompletionRequest& r, const CompletionResult& c, SourceItem* typed,
                       const std::vector<std::string>& modules) {
  EditorSettings& s = editorSettings();
  CompilerLists& lists = compilerLists();
  ParserData& d = *r.data;
  const bool prefixMode = c.mode == CompletionResult::ModulePrefix;
  const QString word = QString::fromStdString(c.word);
  std::vector<ScanSource> others;
  if (s.ProjectItems || s.AllFileItems) others = scanWorkspace().OtherSources(&d);
  // The adding functions skip sources without a valid index, so these have to be built beforehand.
  for (ScanSource& o : others) BuildItemIndex(*o.data, o.doc, o.isCode);
  // An empty word gets this far only behind a module prefix, as CollectCompletion returns early
  // otherwise.
  if (word.isEmpty() || word.startsWith('#')) {
    const QStringList* hint = nullptr;
    if (!r.callName.isEmpty()) {
      auto h = hints.find(r.callName.toLower() + "," + QString::number(r.argumentIndex));
      if (h != hints.end()) {
        hint = &h->second;
        const bool allQV = std::all_of(hint->begin(), hint->end(), [](const QString& x) { return x.startsWith("#QV"); });
        const qsizetype n = std::min<qsizetype>(word.size(), 4);
        // A hint made of #QV constants is dropped once the typed text leaves that beginning. "#q"
        // still agrees on its two characters and keeps the hint, while "#My" differs within three
        // and gets the general constants.
        if (allQV && word.left(n).compare(QStringLiteral("#QV_").left(n), Qt::CaseInsensitive) != 0) hint = nullptr;
      }
    }
    if (s.QVConstants && !prefixMode) {
      if (hint) {
        for (const QString& x : *hint)
          if (x.startsWith(word, Qt::CaseInsensitive)) candidateSet.Add(x);
      } else {
        for (const QString& x : lists.NamesWithPrefix(CompilerLists::Constants, word)) candidateSet.Add(x);
      }
    }
    if (s.ItemKinds[ItemConstant]) {
      addSourceConstants(d, modules, c.word, typed, hint != nullptr);
      for (ScanSource& o : others) addSourceConstants(*o.data, modules, c.word, nullptr, hint != nullptr);
    }
    // Nothing but constants begins with this sign, so the remaining lists are left out.
    if (word.startsWith('#')) return;
  }
  // Keywords, functions and types of the compiler belong to no module and are not offered behind a
  // prefix.
  if (!prefixMode) {
    KeywordTables& k = keywordTables();
    if (s.QVKeywords)
      for (int id = 1; id <= kKeywordCount; ++id)
        if (k.spelling[std::size_t(id)].startsWith(word, Qt::CaseInsensitive))
          candidateSet.Add(k.spelling[std::size_t(id)] + (s.AddSpaces ? k.suffix[std::size_t(id)] : QString()));
    if (s.ASMKeywords)
      for (std::size_t i = 1; i < k.mnemonics.size(); ++i)
        if (k.mnemonics[i].startsWith(word, Qt::CaseInsensitive)) candidateSet.Add(k.mnemonics[i]);
    if (s.QVFunctions)
      for (const QString& f : lists.NamesWithPrefix(CompilerLists::Functions, word))
        candidateSet.Add(s.AddBrackets ? f + (lists.FunctionPrototype(f).startsWith("()") ? "()" : "(") : f);
    if (s.APIFunctions)
      for (const QString& f : lists.NamesWithPrefix(CompilerLists::ApiFunctions, word))
        candidateSet.Add(f + (s.AddBrackets ? "_(" : "_"));
    if (s.QVStructures)
      for (const QString& f : lists.NamesWithPrefix(CompilerLists::Structures, word)) candidateSet.Add(f);
    if (s.QVInterfaces)
      for (const QString& f : lists.NamesWithPrefix(CompilerLists::Interfaces, word)) candidateSet.Add(f);
  }
  addSourceItems(d, modules, c.word, typed, prefixMode);
  if (!prefixMode) addLocals(d, r.line, typed);
  // The typed item belongs to this source, so there is nothing to skip in the others.
  for (ScanSource& o : others) addSourceItems(*o.data, modules, c.word, nullptr, prefixMode);
}

}  // namespace

// Expects a document and its scan data in the request. The candidates go into the shared set,
// while the result describes the word, the mode and the context found.
CompletionResult CollectCompletion(const CompletionRequest& r) {
  CompletionResult c;
  candidateSet.Clear();
  ParserData& d = *r.data;
  BuildItemIndex(d, r.doc);
  const std::string line = r.doc->LineBytes(r.line).toStdString();
  const int i = r.column;
  // Latin-1 makes one character of each byte, so the word bounds are byte columns that fit line
  // even when it holds UTF-8.
  const QString latin = QString::fromLatin1(line.data(), qsizetype(line.size()));
  int ws = -1, we = -1;
  if (FindWordBounds(latin, int(latin.size()), i, ws, we, 1) && ws < i) c.word = line.substr(std::size_t(ws), std::size_t(i - ws));
  else ws = -1;
  const std::string prefix = ModulePrefixBeforeWord(line, ws >= 0 ? ws : i);
  // A structure context first.
  const int dIndex = ws >= 0 ? ws - 1 : i - 1;
  // The index is that of the character just before the word: in "p\na" with the caret at 4 the
  // word is "na" and the index is 1, the backslash.
  std::string direct = SizeQueryStructureName(line, dIndex);
  if (!direct.empty()) {
    int l = r.line;
    if (SourceItem* it = FindLastItemBefore(d, l, dIndex)) direct = ResolveVariableType(d, r.doc, it, l, direct);
  }
  FieldChain chain;
  // A size query goes first. The chain then stays empty, and its missing base tells
  // AddStructureMemberCandidates to use the direct type.
  if (!direct.empty() || ParseFieldChain(d, r.doc, line, dIndex, r.line, chain)) {
    c.mode = direct.empty() ? CompletionResult::Structure : CompletionResult::StructureDirect;
    c.backslashIndex = backBlanks(line, dIndex);
    AddStructureMemberCandidates(d, r.doc, c.word, direct, chain.base, chain.line, chain.fields, c.structureName);
    return c;
  }
  if (!prefix.empty()) {
    c.mode = CompletionResult::ModulePrefix;
    c.prefixModule = prefix;
  }
  // With nothing typed and no prefix, no list is built and the set stays empty.
  if (c.word.empty() && c.mode != CompletionResult::ModulePrefix) return c;
  SourceItem* typed = FindItemAtColumn(d, r.line, i - 1);
  std::vector<std::string> modules;
  if (c.mode == CompletionResult::ModulePrefix) {
    // Behind a prefix the declared part of the module is searched, not its implementation.
    modules.push_back(prefix);
  } else {
    int l = r.line;
    SourceItem* from = typed ? typed : FindLastItemBefore(d, l, i - 1);
    SourceItem* m = from;
    const int inModule = from ? FindEnclosingModule(d, l, m, modules) : 0;
    if (inModule) {
      modules.push_back(m->Name.str());
      // Inside a module's implementation its private names can be completed as well.
      if (m->Type == ItemModule) modules.push_back("IMPL::" + m->Name.str());
    } else {
      // Outside any module the main part of the source is searched, kept under the empty name.
      modules.push_back("");
    }
  }
  collectCandidates(r, c, typed, modules);
  return c;
}

}  // namespace tw::ide
