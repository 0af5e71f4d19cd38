/*
 * Lists the members of structures and interfaces, and reads backslash field chains back to the
 * variable they start from. GetStructureMembers tries the installed member compiler for
 * unqualified names, then the active source, then the workspace's other sources, with membersOf
 * and readMembers calling each other to put base members first. MemberName, MemberContainer and
 * MemberType take one resulting member line apart. ParseFieldChain works separately on an editor
 * line: it walks left from the column and, when it finds no base there, takes one from an
 * enclosing With. The installed compiler is the only state kept between calls.
 */
#include "members.h"

#include "keywords.h"
#include "scancontext.h"

#include <algorithm>

namespace tw::ide {

namespace {

MemberCompiler gNoCompiler;
// Never null, because SetMemberCompiler puts the default object back when given null; callers
// dereference it unchecked.
MemberCompiler* gCompiler = &gNoCompiler;

constexpr int kDeepestBase = 50;

std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

bool isBaseKind(int type) {
  return type == ItemVariable || type == ItemArray || type == ItemList || type == ItemMap || type == ItemCall;
}

// The items that cannot stand in a structure's or interface's body: meeting one, the body has
// no end of its own.
bool endsUnterminatedBody(const SourceItem* it) {
  switch (it->Type) {
    case ItemProcedure: case ItemEndProcedure: case ItemMacro: case ItemModule: case ItemEndModule:
    case ItemDeclareModule: case ItemEndDeclareModule: case ItemStructure: case ItemInterface:
      return true;
    default:
      return false;
  }
}

// Declared ahead because readMembers calls it for a base type, and it calls readMembers in turn.
int membersOf(ParserData& active, EditorDocument* doc, std::string_view typeName, int kind,
              std::vector<std::string>& out, int depth, std::vector<std::string>& seen);

// The member reading of one scan result: an open source reads its text, a closed file its
// scanned member lines. On failure out is as it was.
bool readMembers(ParserData& active, EditorDocument* activeDoc, ScanSource source, const std::string& module,
                 const std::string& name, int kind, std::vector<std::string>& out, int depth,
                 std::vector<std::string>& seen) {
  ParserData& d = *source.data;
  // The lookups below search this source's items, so its index is brought up first.
  BuildItemIndex(d, source.doc, source.isCode);
  SourceItem* item = FindModuleItem(d, name, kind, module);
  // A name missing from the module itself is looked for once more under the module's "IMPL::"
  // entry.
  if (!item && !module.empty()) item = FindModuleItem(d, name, kind, "IMPL::" + module);
  if (!item) return false;
  // Base members are appended before this type's own body is known to be readable, so a later
  // failure must cut back to this size.
  const std::size_t before = out.size();
  const int line = item->SortedLine;
  // The first line of StringData names the base type; in a closed file the lines after it are the
  // members.
  const std::string base = ResolveVariableType(d, source.doc, item, line, firstLine(item->StringData.str()));
  // The base lookup starts again from the active source, not from the one holding this type. Its
  // result is ignored: an unresolved base still leaves the type's own members listed.
  if (!base.empty()) membersOf(active, activeDoc, base, kind, out, depth + 1, seen);
  if (!source.doc) {
    const std::string& text = item->StringData.str();
    // Here at stands on the newline before each member, so "Base\na\nb" yields a and b, and text
    // without a newline yields none yet still succeeds.
    for (std::size_t at = text.find('\n'); at != std::string::npos;) {
      const std::size_t next = text.find('\n', at + 1);
      const std::string member = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
      out.push_back(kind == ItemStructure ? ResolveTypeSuffix(d, nullptr, item, line, member) : member);
      at = next;
    }
    return true;
  }
  EditorDocument& sdoc = *source.doc;
  const std::intptr_t start = sdoc.PositionFromLine(line) + item->Position + item->FullLength;
  const int endId = kind == ItemStructure ? Keyword_EndStructure : Keyword_EndInterface;
  int l = line;
  SourceItem* x = NextItem(d, l, item);
  while (x && !(x->Type == ItemKeyword && x->NumericData == endId) && !endsUnterminatedBody(x)) x = NextItem(d, l, x);
  // A body cut off by another declaration or by the end of the items gets -1, which the next test
  // always rejects since start is not below it.
  const std::intptr_t end = x && x->Type == ItemKeyword ? sdoc.PositionFromLine(l) + x->Position : -1;
  if (end <= start) {
    out.resize(before);
    return false;
  }
  const QByteArray text = sdoc.TextRange(start, end);
  std::vector<std::string> lines;
  if (kind == ItemStructure) {
    CollectStructureFields(text.constData(), std::size_t(text.size()), lines);
    for (const std::string& f : lines) out.push_back(ResolveTypeSuffix(d, source.doc, item, line, f));
  } else {
    CollectInterfaceMethods(text.constData(), std::size_t(text.size()), lines);
    out.insert(out.end(), lines.begin(), lines.end());
  }
  return true;
}

int membersOf(ParserData& active, EditorDocument* doc, std::string_view typeName, int kind,
              std::vector<std::string>& out, int depth, std::vector<std::string>& seen) {
  // Depths 0 to 50 are read. This bounds long chains of distinct bases, which the seen list alone
  // would not stop.
  if (depth > kDeepestBase || (kind != ItemStructure && kind != ItemInterface) || typeName.empty()) return 0;
  const std::size_t sep = typeName.find("::");
  const std::string module = sep == std::string_view::npos ? "" : std::string(typeName.substr(0, sep));
  // "Mod::Point" splits into module "Mod" and name "Point"; without "::" the module stays empty.
  const std::string name(sep == std::string_view::npos ? typeName : typeName.substr(sep + 2));
  // A type already on the chain ends it: a cycle of bases lists its members once.
  const std::string key = LowerAscii(module) + "::" + LowerAscii(name);
  if (std::find(seen.begin(), seen.end(), key) != seen.end()) return 0;
  seen.push_back(key);
  // A module-qualified name skips the compiler. If the compiler knows the name but fails to list
  // it, the sources are still tried.
  if (module.empty() && gCompiler->Knows(name, kind)) {
    std::vector<std::string> lines;
    if (gCompiler->Members(name, kind, lines)) {
      out.insert(out.end(), lines.begin(), lines.end());
      return 1;
    }
  }
  // The first source that can read the type wins, so a definition in the active source hides one
  // of the same name elsewhere.
  if (readMembers(active, doc, {&active, doc, true}, module, name, kind, out, depth, seen)) return 1;
  for (const ScanSource& s : scanWorkspace().OtherSources(&active))
    if (readMembers(active, doc, s, module, name, kind, out, depth, seen)) return 1;
  return 0;
}

// Field chain reading over a copy of the line whose literals are blanks.
std::string blankLiterals(std::string_view lineText) {
  // Blanks replace literals byte for byte, so positions in the copy remain valid columns in the
  // real line.
  std::string s(lineText);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool escaped = s[i] == '~' && i + 1 < s.size() && s[i + 1] == '"';
    if (s[i] != '"' && s[i] != '\'' && !escaped) continue;
    const char quote = escaped ? '"' : s[i];
    // Only a ~" string treats a backslash as an escape, stepping two bytes so that \" does not
    // close it. An unclosed literal runs to the end of the line, and the min below caps the
    // overshoot.
    std::size_t j = i + (escaped ? 2 : 1);
    while (j < s.size() && s[j] != quote) j += escaped && s[j] == '\\' ? 2 : 1;
    const std::size_t stop = std::min(j + 1, s.size());
    std::fill(s.begin() + std::ptrdiff_t(i), s.begin() + std::ptrdiff_t(stop), ' ');
    i = stop - 1;
  }
  return s;
}

bool nameByte(char c) { return IsIdentByte(c) || c == '$'; }

void backOverBlanks(const std::string& s, int& i) {
  while (i >= 0 && IsBlank(s[std::size_t(i)])) --i;
}

// Back from i (the last byte of a name) to the name's first byte.
int nameStart(const std::string& s, int i) {
  // A '$' counts only as the name's last byte, while a '*' is taken in with the name as a pointer
  // mark.
  if (s[std::size_t(i)] == '$') --i;
  while (i >= 0 && (IsIdentByte(s[std::size_t(i)]) || s[std::size_t(i)] == '*')) --i;
  return i + 1;
}

// Before the name that starts at `start`: skips a "module ::" (and blanks); i ends on the byte
// before what was skipped.
void backOverQualifier(const std::string& s, int& i) {
  // Works on a copy so that i stays put, blanks included, when no "::" precedes the name.
  int j = i;
  backOverBlanks(s, j);
  if (j >= 1 && s[std::size_t(j)] == ':' && s[std::size_t(j - 1)] == ':') {
    j -= 2;
    backOverBlanks(s, j);
    while (j >= 0 && IsIdentByte(s[std::size_t(j)])) --j;
    i = j;
  }
}

// Expects i on a closing bracket and leaves it before the matching opener, or at -1 if there is
// none. Only brackets of the same kind are counted, and those inside literals must already be
// blanked.
void skipGroupBack(const std::string& s, int& i) {
  const char close = s[std::size_t(i)];
  const char open = close == ')' ? '(' : '[';
  int depth = 0;
  for (; i >= 0; --i) {
    if (s[std::size_t(i)] == close) ++depth;
    else if (s[std::size_t(i)] == open && --depth == 0) {
      --i;
      return;
    }
  }
}

// The fields written on a With line after its base: "\name" steps over type suffixes and
// groups.
void withLineFields(const std::string& s, std::size_t at, std::vector<std::string>& fields) {
  // For the text ".Point\pos\x" after a base, the type suffix is stepped over and pos and x are
  // collected; the first thing that is not a backslash ends the reading.
  auto blanks = [&] {
    while (at < s.size() && IsBlank(s[at])) ++at;
  };
  for (;;) {
    blanks();
    if (at < s.size() && s[at] == '.') {
      ++at;
      blanks();
      while (at < s.size() && IsIdentByte(s[at])) ++at;
      blanks();
      if (at + 1 < s.size() && s[at] == ':' && s[at + 1] == ':') {
        at += 2;
        blanks();
        while (at < s.size() && IsIdentByte(s[at])) ++at;
      }
      blanks();
    }
    if (at < s.size() && (s[at] == '(' || s[at] == '[')) {
      const char open = s[at], close = open == '(' ? ')' : ']';
      int depth = 0;
      for (; at < s.size(); ++at) {
        if (s[at] == open) ++depth;
        else if (s[at] == close && --depth == 0) {
          ++at;
          break;
        }
      }
      blanks();
    }
    if (at >= s.size() || s[at] != '\\') return;
    ++at;
    blanks();
    const std::size_t n = at;
    if (at < s.size() && s[at] == '*') ++at;
    while (at < s.size() && IsIdentByte(s[at])) ++at;
    if (at < s.size() && s[at] == '$') ++at;
    // A backslash with no name after it ends the list without adding an empty field.
    if (at == n) return;
    fields.push_back(s.substr(n, at - n));
  }
}

}  // namespace

MemberCompiler& memberCompiler() { return *gCompiler; }
// Only the pointer is kept, so the compiler must outlive its use here; passing null restores the
// default.
void SetMemberCompiler(MemberCompiler* compiler) { gCompiler = compiler ? compiler : &gNoCompiler; }

// Returns 1 when the type was found and 0 otherwise, in which case members is empty. A starting
// depth above zero uses up part of the base limit.
int GetStructureMembers(ParserData& active, EditorDocument* doc, std::string_view typeName, int kind,
                        std::vector<std::string>& members, int depth) {
  members.clear();
  std::vector<std::string> seen;
  return membersOf(active, doc, typeName, kind, members, depth, seen);
}

std::string MemberName(std::string_view memberLine) {
  std::string s(memberLine);
  // Tabs become spaces first so that the container words, which end in a space, also match before
  // a tab.
  std::replace(s.begin(), s.end(), '\t', ' ');
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  s = s.substr(b, s.find_last_not_of(' ') - b + 1);
  for (const char* word : {"array ", "list ", "map "}) {
    const std::size_t n = std::char_traits<char>::length(word);
    if (s.size() >= n && EqualsNoCase(std::string_view(s).substr(0, n), word)) {
      s.erase(0, n);
      break;
    }
  }
  std::erase_if(s, [](char c) { return c == ' ' || c == '*'; });
  // "List *items.Node()" has become "items.Node()" by now; cutting at '(' and then '.' leaves
  // "items".
  for (char cut : {'[', '(', '{', '.'}) s = s.substr(0, s.find(cut));
  return s;
}

std::string MemberContainer(std::string_view memberLine) {
  std::size_t b = 0;
  while (b < memberLine.size() && IsBlank(memberLine[b])) ++b;
  const std::string_view s = memberLine.substr(b);
  for (const char* word : {"Array", "List", "Map"}) {
    const std::size_t n = std::char_traits<char>::length(word);
    // The blank after the word is required, so a field called "Listing" is no container. The
    // result has the spelling of the table above, whatever the case in the line.
    if (s.size() > n && EqualsNoCase(s.substr(0, n), word) && IsBlank(s[n])) return word;
  }
  return {};
}

std::string MemberType(std::string_view memberLine) {
  std::string s;
  for (char c : memberLine)
    if (!IsBlank(c)) s += c;
  // Bracketed parts go before the dot is sought, so a dot inside them is not taken for the type:
  // "Map m.Node()" gives "Node", and a line with no suffix gives an empty string.
  for (char cut : {'[', '(', '{'}) s = s.substr(0, s.find(cut));
  const std::size_t dot = s.find('.');
  return dot == std::string::npos ? std::string() : s.substr(dot + 1);
}

// Returns 1 with base set and the fields from left to right, or 0 with base null and fields empty.
// With "*p.Point\pos\" and the column at its end, base is the item at "*p" and fields holds pos.
// The line argument changes only when a With supplies the base.
int ParseFieldChain(const ParserData& data, EditorDocument* doc, std::string_view lineText, int column, int& line,
                    SourceItem*& base, std::vector<std::string>& fields) {
  fields.clear();
  base = nullptr;
  const std::string s = blankLiterals(lineText);
  int i = std::min<int>(column, int(s.size())) - 1;
  backOverBlanks(s, i);
  // Ignoring blanks, the byte before the column must be a backslash; a partly typed field name has
  // to be left out by the caller's choice of column.
  if (i < 0 || s[std::size_t(i)] != '\\') return 0;
  int firstSlash = i;
  std::vector<std::string> chain;  // right to left
  for (;;) {
    firstSlash = i;
    int j = i - 1;
    backOverBlanks(s, j);
    if (j >= 0 && (s[std::size_t(j)] == ')' || s[std::size_t(j)] == ']')) {
      skipGroupBack(s, j);
      backOverBlanks(s, j);
    }
    if (j < 0 || !nameByte(s[std::size_t(j)])) break;
    int start = nameStart(s, j);
    int k = start - 1;
    backOverQualifier(s, k);
    backOverBlanks(s, k);
    if (k >= 0 && s[std::size_t(k)] == '.') {
      // A type suffix: the declared name stands before it.
      --k;
      backOverBlanks(s, k);
      if (k < 0 || !nameByte(s[std::size_t(k)])) break;
      start = nameStart(s, k);
      k = start - 1;
      backOverQualifier(s, k);
      backOverBlanks(s, k);
    }
    // The name is measured again from start, which may have moved from the type suffix back to the
    // declared name.
    std::size_t end = std::size_t(start);
    while (end < s.size() && (nameByte(s[end]) || s[end] == '*')) ++end;
    const std::string name = s.substr(std::size_t(start), end - std::size_t(start));
    if (k >= 0 && s[std::size_t(k)] == '\\') {
      chain.push_back(name);
      i = k;
      continue;
    }
    SourceItem* it = FindItemAtColumn(data, line, start);
    if (it && isBaseKind(it->Type)) {
      base = it;
      fields.assign(chain.rbegin(), chain.rend());
      return 1;
    }
    break;
  }
  // No base on the line: the chain continues the one of an enclosing With.
  int l = line;
  // The search starts left of the chain's first backslash, so items of the chain itself are not
  // met.
  SourceItem* x = FindLastItemBefore(data, l, firstSlash);
  for (; x; x = PreviousItem(data, l, x)) {
    if (x->Type == ItemKeyword && x->NumericData == Keyword_With) break;
    // Going backwards, an EndWith means the nearest block is already closed, and a macro's start
    // means the column is inside that macro, where an outer With is not used.
    if ((x->Type == ItemKeyword && x->NumericData == Keyword_EndWith) || x->Type == ItemMacro) return 0;
    // A complete macro is stepped over whole, so a With inside its body is not mistaken for the
    // enclosing one.
    if (x->Type == ItemEndMacro) {
      while (x && x->Type != ItemMacro) x = PreviousItem(data, l, x);
      if (!x) return 0;
    }
  }
  if (!x) return 0;
  const int withLine = l;
  SourceItem* b = NextItem(data, l, x);
  if (b && (b->Type == ItemFoldStart || b->Type == ItemFoldEnd)) b = NextItem(data, l, b);
  if (!b || !isBaseKind(b->Type)) return 0;
  std::vector<std::string> withFields;
  // Fields after the base are read only when the source is open and the base stands on the With
  // line itself; otherwise the base is used alone.
  if (doc && b->Position >= 0 && l == withLine) {
    const std::string withText = blankLiterals(doc->LineBytes(withLine).toStdString());
    const std::size_t after = std::size_t(b->Position + std::max(b->FullLength, b->Length));
    if (after < withText.size()) withLineFields(withText, after, withFields);
  }
  base = b;
  // The caller gets the With line, since that is where base is positioned.
  line = withLine;
  fields = withFields;
  // The With's own fields come first: "With a\b" followed by "\c\" gives b, c.
  fields.insert(fields.end(), chain.rbegin(), chain.rend());
  return 1;
}

}  // namespace tw::ide
