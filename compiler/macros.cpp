/*
 * Expands macros in source text and handles the statements that define and remove them.
 * MacroStatement enters a record and opens a definition, RecordMacroLine gathers the body until
 * EndMacro, and ExpandStatementMacros later rewrites the rest of a line in one pass. In that pass
 * Expand copies literals, numbers and plain words and hands macros to ExpandCall and ExpandBody,
 * which call Expand again. A changed line becomes a buffer on the stack in gMacros, and the
 * token's position moves into it. RestoreMacroBuffer drops the buffers pushed since a mark, and
 * ResetMacroExpansion forgets the table together with the compilation heap that holds it.
 */
#include "macros.h"
#include "residents.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "directives.h"
#include "lexer.h"
#include "memory.h"
#include "messages.h"
#include "modules.h"
#include "phases.h"
#include "source.h"
#include "statements.h"
#include "variables.h"

namespace tw::compiler {

namespace {

// Collects the open definition. The record is in the macro table from the Macro statement on, with
// an empty body; the text grows here and reaches the record at EndMacro.
struct Definition {
  MacroRecord* macro = nullptr;
  std::string body;
  bool endedWithColon = false;
};

// Shared by the defining, expanding and undefining code. ResetMacroExpansion clears everything but
// scratch, whose allocation is reused from line to line.
struct MacroState {
  SymbolTable* mainTable = nullptr;
  Definition definition;
  bool defining = false;
  // One expansion per logical line (include files nest lines); pointers stay put.
  std::vector<std::unique_ptr<std::string>> buffers;
  // Size of all stacked buffers, each counted with its terminator. Push and pop must use the same
  // size() + 1, or the limit checked in Append drifts.
  std::size_t bytesInUse = 0;
  std::string scratch;
};

MacroState gMacros;

bool WordStart(char c) { return IsWordStart(static_cast<unsigned char>(c)); }
bool WordChar(char c) { return IsWordCharacter(static_cast<unsigned char>(c)); }

// The comparison ignores case, and the character after the word must not continue it: "Macro"
// matches "macro x" but not "MacroX". p[n] is read only after n characters matched, so the read
// stays within the terminated text.
bool StartsWithWord(const char* p, const char* word) {
  const std::size_t n = std::strlen(word);
  return strncasecmp(p, word, n) == 0 && !WordChar(p[n]);
}

// Past a string or character literal that starts at p (a '"' or '\'').
const char* SkipLiteral(const char* p, const char* lineStart) {
  const char quote = *p;
  // Only a string opened by ~" has escapes: in ~"a\"b" the backslash carries the scan over the
  // inner quote, while in a plain string the next quote ends it. The test against lineStart keeps
  // p[-1] inside the text.
  const bool escaped = quote == '"' && p > lineStart && p[-1] == '~';
  ++p;
  while (*p != 0 && *p != kMacroSeparator && *p != quote) {
    if (escaped && *p == '\\' && p[1] != 0 && p[1] != kMacroSeparator) ++p;
    ++p;
  }
  // An unterminated literal ends at the statement separator or the terminator, which is not
  // consumed, so callers still see where the statement stops.
  return *p == quote ? p + 1 : p;
}

// An argument or default text: up to ',' or ')' at bracket level 0, or ':' or the end.
const char* ScanArgument(const char* p, const char* lineStart) {
  // Round and square brackets share one counter, so in "Foo(1,2),b" the scan stops at the comma
  // before b, not at the one inside the call.
  int level = 0;
  while (*p != 0 && *p != kMacroSeparator) {
    const char c = *p;
    if (c == '"' || c == '\'') {
      p = SkipLiteral(p, lineStart);
      continue;
    }
    if (c == '(' || c == '[') ++level;
    else if ((c == ')' || c == ']') && level > 0) --level;
    else if (level == 0 && (c == ',' || c == ')')) break;
    else if (c == ':' && p[1] != ':' && (p == lineStart || p[-1] != ':')) break;
    ++p;
  }
  return p;
}

// The view points into the given text, even when it is empty; RecordMacroLine relies on that when
// it looks at text.data().
std::string_view Trimmed(const char* begin, const char* end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

const char* PoolText(std::string_view text) { return PoolCopyTextPart(text.data(), text.size()); }

// The end of the statement at p: ';', ':' outside '::', or the end; literals passed over.
const char* ScanToStatementEnd(const char* p, bool& colon) {
  colon = false;
  const char* start = p;
  while (IsBlank(*p)) ++p;
  // A line starting with '!' is taken whole: ';' and ':' in it do not end the statement, and colon
  // stays false.
  if (*p == '!') {
    while (*p != 0 && *p != kMacroSeparator) ++p;
    return p;
  }
  while (*p != 0 && *p != kMacroSeparator && *p != ';') {
    if (*p == '"' || *p == '\'') {
      p = SkipLiteral(p, start);
      continue;
    }
    if (*p == ':') {
      // Both characters of '::' are passed at once, otherwise the second would be taken for a
      // statement end.
      if (p[1] == ':') {
        p += 2;
        continue;
      }
      colon = true;
      break;
    }
    ++p;
  }
  return p;
}

// ---- expansion -------------------------------------------------------------------------

struct Expansion {
  // Expansion of one text. A call's argument gets an Expansion of its own, with its own output and
  // a depth one higher, while a macro body writes into the output of its caller.
  std::string& out;
  int depth = 0;
  // Set once the output differs from the input; ExpandUsedMacros drops the result when it stays
  // false, and reading goes on in the source line.
  bool changed = false;
};

// While a body is read, values holds one text per parameter, given arguments first and then
// defaults. Both pointers borrow from the caller and are valid only during that Expand call.
struct Arguments {
  const MacroRecord* macro = nullptr;  // the macro whose body is read, or none
  const std::vector<std::string>* values = nullptr;
};

// Gives -1 for a word that is no parameter, and for every word when no macro body is being read,
// so callers may index values with any result from 0 up.
int ParameterIndex(const Arguments& args, std::string_view word) {
  if (!args.macro) return -1;
  std::string w(word);
  for (int i = 0; i < args.macro->parameterCount; ++i)
    if (NamesEqual(args.macro->parameters[i], w.c_str())) return i;
  return -1;
}

bool Expand(Expansion& x, const char* text, const char* end, const Arguments& args);

// The limit covers the buffers already stacked plus this output. The text is appended before the
// test, so after a failure the output is unusable and each caller must return false at once.
bool Append(Expansion& x, std::string_view text) {
  x.out.append(text);
  if (gMacros.bytesInUse + x.out.size() > kMacroBufferLimit) {
    SetCompileError(MsgMacroTooBig);
    return false;
  }
  return true;
}

// Replaces the enclosing macro's parameters in an argument text.
bool SubstituteParameters(std::string_view text, const Arguments& args, std::string& out) {
  // Text written in a statement has no enclosing parameters. Text written inside a body may name
  // them, and they must be replaced here because ExpandCall then expands the argument without any
  // Arguments.
  if (!args.macro) {
    out.assign(text);
    return true;
  }
  out.clear();
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // Literals are copied whole, so a parameter name inside a string stays as written.
    if (*p == '"' || *p == '\'') {
      const char* q = SkipLiteral(p, text.data());
      if (q > end) q = end;
      out.append(p, static_cast<std::size_t>(q - p));
      p = q;
    } else if (WordStart(*p)) {
      const char* q = p;
      while (q < end && WordChar(*q)) ++q;
      int k = ParameterIndex(args, std::string_view(p, static_cast<std::size_t>(q - p)));
      if (k >= 0) out += (*args.values)[static_cast<std::size_t>(k)];
      else out.append(p, static_cast<std::size_t>(q - p));
      p = q;
    } else {
      out += *p++;
    }
  }
  return true;
}

// Expands a macro body with its arguments, under the recursion guard.
bool ExpandBody(Expansion& x, MacroRecord* m, const std::vector<std::string>& values) {
  // The flag marks a macro whose body is being read, so a macro that reaches itself, directly or
  // through others, fails here instead of looping. It is cleared again below even when the
  // expansion fails.
  if (m->flags & kMacroExpanding) {
    SetCompileError(MsgMacroRecursion);
    return false;
  }
  // Catches long chains of different macros, which the flag alone would let through; the same
  // message is used.
  if (x.depth >= kMaxMacroNesting) {
    SetCompileError(MsgMacroRecursion);
    return false;
  }
  m->flags |= kMacroExpanding;
  // Counted before the body is read, so MacroExpandedCount gives 1 in the first expansion, 2 in
  // the second.
  ++m->expansionCount;
  ++x.depth;
  Arguments inner{m, &values};
  const bool ok = Expand(x, m->body, m->body + std::strlen(m->body), inner);
  --x.depth;
  m->flags &= static_cast<std::uint8_t>(~kMacroExpanding);
  x.changed = true;
  return ok;
}

// The call of a macro with parameters at p (after its name); p moves past the ')'.
// Returns false on error; `called` is false when no '(' follows.
bool ExpandCall(Expansion& x, MacroRecord* m, const char*& p, const char* end,
                const Arguments& outer, bool& called) {
  // Blanks may stand between the name and '('. When no '(' follows, p is left alone and nothing
  // has been written, so the caller decides what the bare name means.
  const char* q = p;
  while (q < end && IsBlank(*q)) ++q;
  called = q < end && *q == '(';
  if (!called) return true;
  ++q;
  std::vector<std::string> raw;
  const char* lineStart = q;
  for (;;) {
    const char* argEnd = ScanArgument(q, lineStart);
    // ScanArgument stops only at characters of the text and knows nothing of end; the clamp turns
    // an overrun into a missing ')', reported as a syntax error below.
    if (argEnd > end) argEnd = end;
    std::string_view arg = Trimmed(q, argEnd);
    const char stop = argEnd < end ? *argEnd : '\0';
    if (arg.empty()) {
      // Only `()` may be empty.
      if (!(raw.empty() && stop == ')')) {
        SetCompileError(stop == ',' || stop == ')' ? MsgEmptyMacroParameter : MsgSyntaxError);
        return false;
      }
    } else {
      if (static_cast<int>(raw.size()) >= m->parameterCount) {
        SetCompileError(MsgSyntaxError);
        return false;
      }
      raw.emplace_back(arg);
    }
    if (stop == ',') {
      // Tested after the argument before the comma was stored: with two parameters, "(a,b,c)"
      // fails at the comma after b.
      if (static_cast<int>(raw.size()) >= m->parameterCount) {
        SetCompileErrorText(MsgTooManyParameters, m->name);
        return false;
      }
      q = argEnd + 1;
      continue;
    }
    if (stop != ')') {
      SetCompileError(MsgSyntaxError);
      return false;
    }
    q = argEnd + 1;
    break;
  }
  // Only trailing parameters have defaults. For M(a, b=2, c=3), the call M(1) misses 2 and is
  // accepted, while M() is refused because 3 are missing and only 2 have defaults.
  const int missing = m->parameterCount - static_cast<int>(raw.size());
  if (missing > m->defaultCount) {
    SetCompileErrorText(MsgMacroTooFewParameters, m->name);
    return false;
  }
  std::vector<std::string> values;
  for (const std::string& a : raw) {
    std::string substituted;
    // Arguments are expanded before the macro's own body is entered. That is why M(M(1)) works:
    // the inner call has finished, and its expanding flag is clear, when the outer one starts.
    SubstituteParameters(a, outer, substituted);
    std::string expanded;
    Expansion sub{expanded, x.depth + 1};
    if (sub.depth >= kMaxMacroNesting) {
      SetCompileError(MsgMacroRecursion);
      return false;
    }
    if (!Expand(sub, substituted.data(), substituted.data() + substituted.size(), Arguments{})) return false;
    values.push_back(std::move(expanded));
  }
  // Takes the last missing defaults. In the example M(1,9), missing is 1, so i starts at 2 - 1 = 1
  // and adds "3", giving 1, 9, 3.
  for (int i = m->defaultCount - missing; i < m->defaultCount; ++i) values.emplace_back(m->defaults[i]);
  // Moved only after the whole call was read, so the caller resumes behind the ')' once the body
  // has been written.
  p = q;
  return ExpandBody(x, m, values);
}

bool Expand(Expansion& x, const char* text, const char* end, const Arguments& args) {
  const StatementState& st = Statements();
  const char* p = text;
  // A letter never gets stored here as itself, because words are handled below, so 'w' cannot be
  // mistaken for a character of the text.
  char previous = 0;  // 'w' after a word, else the last character read
  bool previousWasParameter = false;
  while (p < end && *p != 0) {
    const char c = *p;
    if (c == '"' || c == '\'') {
      const char* q = SkipLiteral(p, text);
      if (!Append(x, std::string_view(p, static_cast<std::size_t>(q - p)))) return false;
      p = q;
      previous = c;
      previousWasParameter = false;
      continue;
    }
    // The comment is not copied, and dropping it counts as a change. The separator behind it
    // stays, so the next statement of the macro text is still read.
    if (c == ';' && !Directives().rawMode) {
      // A comment runs to the next statement of the macro text.
      while (p < end && *p != 0 && *p != kMacroSeparator) ++p;
      x.changed = true;
      continue;
    }
    // A backslash that does not continue an operand starts a field of the open With, so the With
    // text is put in front; the backslash itself is copied further down. In "a\x" it follows a
    // word and is left alone, while in "Debug \x" the blank makes it a field. Body text is
    // excluded by the args.macro test.
    if (c == '\\' && st.withOpen && !args.macro &&
        ((previous != 'w' && previous != ')' && previous != ']') || (p > text && IsBlank(p[-1])))) {
      if (!Append(x, st.withText)) return false;
      x.changed = true;
    }
    // Inside a body, '#' between two words joins them when either is a parameter: with n = "foo",
    // "n#_end" gives "foo_end". Otherwise it is copied like any other character.
    if (c == '#' && previous == 'w' && p + 1 < end && WordStart(p[1])) {
      const char* q = p + 1;
      while (q < end && WordChar(*q)) ++q;
      const bool nextIsParameter = ParameterIndex(args, std::string_view(p + 1, static_cast<std::size_t>(q - p - 1))) >= 0;
      if (previousWasParameter || nextIsParameter) {
        ++p;
        x.changed = true;
        previous = '#';
        continue;
      }
    }
    // Taking the whole number at once keeps the letters of "$FF" or "1e5" from being looked up as
    // parameters or macros.
    if (IsDigit(static_cast<unsigned char>(c)) || ((c == '$' || c == '%') && p + 1 < end && WordChar(p[1]))) {
      // A number: its letters are no words.
      const char* q = p + 1;
      while (q < end && (WordChar(*q) || *q == '.')) ++q;
      if (!Append(x, std::string_view(p, static_cast<std::size_t>(q - p)))) return false;
      p = q;
      previous = '0';
      previousWasParameter = false;
      continue;
    }
    if (!WordStart(c)) {
      if (!Append(x, std::string_view(p, 1))) return false;
      previous = c;
      previousWasParameter = false;
      ++p;
      continue;
    }
    const char* q = p;
    while (q < end && WordChar(*q)) ++q;
    std::string word(p, static_cast<std::size_t>(q - p));
    // A word behind '#' is not looked up as a macro, so #Name survives a macro called Name. This
    // also holds for the right part of a join, but parameters are tested first and are still
    // replaced.
    const bool afterConstantMark = p > text && p[-1] == '#' && previous != 'w';
    previousWasParameter = false;
    const int k = ParameterIndex(args, word);
    if (k >= 0) {
      if (!Append(x, (*args.values)[static_cast<std::size_t>(k)])) return false;
      x.changed = true;
      previousWasParameter = true;
    } else if (args.macro && NamesEqual(word.c_str(), "MacroExpandedCount")) {
      if (!Append(x, std::to_string(args.macro->expansionCount))) return false;
      x.changed = true;
    } else if (q + 2 < end && q[0] == ':' && q[1] == ':' && WordStart(q[2]) && FindModule(word)) {
      // Module::name: a public macro of the module, else the text stays for the parser.
      const char* n = q + 2;
      const char* nameEnd = n;
      while (nameEnd < end && WordChar(*nameEnd)) ++nameEnd;
      const std::string item(n, static_cast<std::size_t>(nameEnd - n));
      const std::string key = ModuleKey(FindModule(word)->name, item);
      auto* m = TableFindAs<MacroRecord>(MainMacroTable(), key.c_str());
      // A macro that is not public can be named with its module prefix only while that same module
      // is the current one.
      if (m && !(m->flags & kMacroPublic) && !(Modules().current >= 0 &&
                                               NamesEqual(Modules().modules[static_cast<std::size_t>(Modules().current)].name.c_str(), word.c_str()))) {
        SetCompileErrorText(MsgModuleItemNotPublic, item.c_str());
        return false;
      }
      // The whole Module::name is copied in one step; copying only the module would let the name
      // behind it be looked up as an unqualified macro.
      if (!m) {
        if (!Append(x, std::string_view(p, static_cast<std::size_t>(nameEnd - p)))) return false;
        p = nameEnd;
        previous = 'w';
        continue;
      }
      const char* after = nameEnd;
      if (m->flags & kMacroSimple) {
        if (!ExpandBody(x, m, {})) return false;
      } else {
        bool called = false;
        if (!ExpandCall(x, m, after, end, args, called)) return false;
        // With a module prefix the call must have its '(', unlike the plain name below, which
        // stays as an ordinary word.
        if (!called) {
          SetCompileErrorText(MsgMissingOpenParenAfterMacro, item.c_str());
          return false;
        }
      }
      p = after;
      previous = ')';
      continue;
    } else if (q < end && q[0] == ':' && q + 1 < end && q[1] == ':') {
      if (!Append(x, std::string_view(p, static_cast<std::size_t>(q - p)))) return false;
    } else {
      // Nor is a word directly behind '.' replaced, so in "x.Name" the part after the point keeps
      // its spelling.
      MacroRecord* m = (afterConstantMark || (p > text && p[-1] == '.')) ? nullptr : FindMacro(word.c_str());
      if (!m) {
        if (!Append(x, word)) return false;
      } else if (m->flags & kMacroSimple) {
        if (!ExpandBody(x, m, {})) return false;
      } else {
        bool called = false;
        const char* after = q;
        if (!ExpandCall(x, m, after, end, args, called)) return false;
        // A macro with a parameter list is replaced only where '(' follows, so the same word may
        // also serve as another name.
        if (!called) {
          if (!Append(x, word)) return false;
        } else {
          q = after;
          // Recorded as ')' so that a backslash directly after the call continues its result and
          // is not taken for a With field.
          previous = ')';
          p = q;
          continue;
        }
      }
    }
    p = q;
    previous = 'w';
  }
  return true;
}

// Brings the reader's state in line with the top of the buffer stack; it must run after every push
// or pop, because gState.macro.text points into that buffer.
void SetReadingExpansion() {
  TokenState& t = CurrentToken();
  if (gMacros.buffers.empty()) {
    gState.macro = MacroPosition{};
    t.modes.inMacroText = false;
    return;
  }
  const std::string& top = *gMacros.buffers.back();
  gState.macro.expanding = true;
  gState.macro.text = top.c_str();
  gState.macro.length = top.size();
  t.modes.inMacroText = true;
}

// The terminator counts as inside, so a position at the very end of the expansion is still
// recognized.
bool InsideExpansion(const char* p) {
  if (gMacros.buffers.empty()) return false;
  const std::string& top = *gMacros.buffers.back();
  return p >= top.c_str() && p <= top.c_str() + top.size();
}

// ---- statements ------------------------------------------------------------------------

// Macro name[(parameter[ = default], ...)]
void MacroStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  StatementState& st = Statements();
  if (t.kind != kTokenWord) return SetCompileError(MsgConstantNameStart);
  ReadSourceToken(t);
  if (CompileErrorIsSet()) return;
  if (t.word.empty() || t.literalLength >= 0 || !WordStart(t.word[0])) return SetCompileError(MsgConstantNameStart);
  const std::string name = t.word;
  // FindMacro sees the names visible from here, so a visible macro must be undefined before its
  // name can be declared again.
  if (FindMacro(name.c_str())) return SetCompileErrorText(MsgMacroAlreadyDeclared, name.c_str());

  std::vector<std::string> parameters;
  std::vector<std::string> defaults;
  bool simple = true;
  // "Macro a()" is not simple: even without parameters it is replaced only when written with
  // brackets.
  if (t.kind == '(') {
    simple = false;
    const char* p = t.pos;
    const char* lineStart = p;
    for (;;) {
      while (IsBlank(*p)) ++p;
      // Accepted only before the first parameter, so "(a,)" goes on to the word test and is a
      // syntax error.
      if (*p == ')' && parameters.empty()) {
        ++p;
        break;
      }
      if (!WordStart(*p)) return SetCompileError(MsgSyntaxError);
      const char* q = p;
      while (WordChar(*q)) ++q;
      std::string parameter(p, static_cast<std::size_t>(q - p));
      for (const std::string& earlier : parameters)
        if (NamesEqual(earlier.c_str(), parameter.c_str()))
          return SetCompileErrorText(MsgMacroParameterTwice, parameter.c_str());
      p = q;
      while (IsBlank(*p)) ++p;
      if (*p == '=') {
        // The same scan as for call arguments, so a default such as Foo(1,2) is kept whole.
        const char* valueEnd = ScanArgument(p + 1, lineStart);
        std::string_view value = Trimmed(p + 1, valueEnd);
        if (value.empty()) return SetCompileError(MsgDefaultValueMissing);
        defaults.emplace_back(value);
        p = valueEnd;
      } else if (!defaults.empty()) {
        return SetCompileError(MsgOptionalParametersLast);
      }
      parameters.push_back(std::move(parameter));
      if (*p == ',') {
        ++p;
        continue;
      }
      if (*p != ')') return SetCompileError(MsgSyntaxError);
      ++p;
      break;
    }
    while (IsBlank(*p)) ++p;
    // The list was read by hand, past the token reader, so the token has to be left as the reader
    // would leave it at a statement end: separator marks set, position behind the separator.
    if (*p == ':' && p[1] != ':') {
      t.separator = 1;
      ++p;
    } else if (*p == kMacroSeparator) {
      t.separator = 1;
      t.macroSeparator = 1;
      ++p;
    } else if (*p != 0) {
      return SetCompileError(MsgSyntaxError);
    }
    t.pos = p;
    t.kind = kTokenEndOfStatement;
  } else {
    if (t.kind != kTokenEndOfStatement || t.dollar) return SetCompileError(MsgSyntaxError);
    // Only for macros without brackets, since those replace every plain use of the word; one with
    // a parameter list leaves the word alone unless '(' follows.
    if (IsReservedKeyword(name)) return SetCompileErrorText(MsgMacroIsKeyword, name.c_str());
    if (FindVariableInScope(name, false)) return SetCompileErrorText(MsgMacroIsVariable, name.c_str());
  }

  SymbolTable* table = MainMacroTable();
  // The key carries the module, so two modules can each have a macro of the same name. It is
  // copied to the pool because the key string is a temporary.
  MacroRecord* m = TableAddAs<MacroRecord>(table, PoolCopyText(ModuleItemKey(name).c_str()));
  m->parameterCount = static_cast<std::int32_t>(parameters.size());
  m->parameters = static_cast<const char**>(PoolAlloc(sizeof(const char*) * (parameters.size() + 1)));
  for (std::size_t i = 0; i < parameters.size(); ++i) m->parameters[i] = PoolCopyText(parameters[i].c_str());
  // Kept as the number of trailing parameters with a default, not as positions: defaults[0]
  // belongs to parameter parameterCount - defaultCount.
  m->defaultCount = static_cast<std::int32_t>(defaults.size());
  m->defaults = static_cast<const char**>(PoolAlloc(sizeof(const char*) * (defaults.size() + 1)));
  for (std::size_t i = 0; i < defaults.size(); ++i) m->defaults[i] = PoolText(defaults[i]);
  m->body = "";
  m->owner = table;
  m->flags = static_cast<std::uint8_t>((simple ? kMacroSimple : 0) | (Modules().insideDeclaration ? kMacroPublic : 0));
  m->expansionCount = 0;

  gMacros.definition = Definition{};
  gMacros.definition.macro = m;
  gMacros.defining = true;
  t.modes.definingMacro = true;
  st.regions.macro = true;
}

// UndefineMacro name
void UndefineMacroStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  if (t.kind != kTokenWord) return SetCompileError(MsgSyntaxError);
  ReadSourceToken(t);
  if (CompileErrorIsSet()) return;
  if (t.kind == kTokenModuleSeparator && !t.word.empty()) {
    ModuleRecord* module = FindModule(t.word);
    if (!module) return SetCompileErrorText(MsgModuleNotFound, t.word.c_str());
    const std::string prefix = module->name;
    ReadSourceToken(t);
    if (CompileErrorIsSet()) return;
    if (t.word.empty() || t.literalLength >= 0 || t.kind != kTokenEndOfStatement) return SetCompileError(MsgSyntaxError);
    auto* m = TableFindAs<MacroRecord>(MainMacroTable(), ModuleKey(prefix, t.word).c_str());
    // Undefining a name that does not exist is no error; only a resident macro is refused.
    if (!m) return;
    if (m->flags & kMacroResident) return SetCompileError(MsgUndefineResidentMacro);
    return TableRemove(m->owner, m);
  }
  if (t.word.empty() || t.literalLength >= 0 || t.kind != kTokenEndOfStatement) return SetCompileError(MsgSyntaxError);
  MacroRecord* m = FindMacro(t.word.c_str());
  if (!m) return;
  if (m->flags & kMacroResident) return SetCompileError(MsgUndefineResidentMacro);
  TableRemove(m->owner, m);
}

}  // namespace

SymbolTable* MainMacroTable() {
  if (!gMacros.mainTable) {
    // Resident macros are entered as soon as the table is made, so no lookup can run before they
    // are there.
    gMacros.mainTable = NewSymbolTable(sizeof(MacroRecord), HeapSelector::Compilation);
    EnterResidentMacros(gMacros.mainTable);
  }
  return gMacros.mainTable;
}

MacroRecord* FindMacro(const char* name) {
  SymbolTable* table = MainMacroTable();
  if (PlainModuleLookup()) return TableFindAs<MacroRecord>(table, name);
  auto probe = [table](const std::string& key) {
    const auto* m = TableFindAs<MacroRecord>(table, key.c_str());
    if (!m) return ItemVisibility::None;
    // Tested before the public flag, so a resident macro counts as built in whatever its other
    // flags are.
    if (m->flags & kMacroResident) return ItemVisibility::GlobalBuiltin;
    return (m->flags & kMacroPublic) ? ItemVisibility::Public : ItemVisibility::Private;
  };
  const std::string key = ResolveModuleKey(name, probe, MsgModuleItemNotPublic, MsgNone, name);
  return key.empty() ? nullptr : TableFindAs<MacroRecord>(table, key.c_str());
}

bool MacroDefinitionOpen() { return gMacros.defining; }

void RecordMacroLine(TokenState& t, const char* start) {
  Definition& d = gMacros.definition;
  bool colon = false;
  const char* end = ScanToStatementEnd(start, colon);
  std::string_view text = Trimmed(start, end);
  const char* next = end;
  // The comment is skipped and not recorded. It may contain ':', so the search goes on to the
  // macro separator or the end.
  if (*next == ';') {
    while (*next != 0 && *next != kMacroSeparator) ++next;
  }
  t.separator = 0;
  t.macroSeparator = 0;
  if (*next == ':' || *next == kMacroSeparator) {
    t.separator = 1;
    t.macroSeparator = *next == kMacroSeparator ? 1 : 0;
    ++next;
  }
  t.pos = next;
  t.kind = kTokenEndOfStatement;

  if (StartsWithWord(text.data(), "EndMacro")) {
    // 8 is the length of "EndMacro"; nothing but blanks may follow it in the statement.
    if (!Trimmed(text.data() + 8, text.data() + text.size()).empty()) return SetCompileError(MsgSyntaxError);
    std::string& body = d.body;
    if (d.endedWithColon && !body.empty() && body.back() == ':') body.pop_back();
    while (!body.empty() && IsBlank(body.back())) body.pop_back();
    // The copy must come before the definition is reset below, which frees the collected text.
    d.macro->body = body.empty() ? "" : PoolText(body);
    gMacros.defining = false;
    gMacros.definition = Definition{};
    t.modes.definingMacro = false;
    Statements().regions.macro = false;
    return;
  }
  if (!text.empty()) {
    // The separator goes between statements only, and empty ones are skipped, so the body never
    // starts with it.
    if (!d.body.empty()) d.body += kMacroSeparator;
    d.body.append(text);
  }
  d.endedWithColon = colon;
}

namespace {
// Out of line, so that a line with no macro to look for saves no registers for it.
[[gnu::noinline]] void ExpandUsedMacros(TokenState& t, const char* start) {
  const char* p = start;
  while (IsBlank(*p)) ++p;
  // The defining statements must see the name as written; expanding it would put the macro's body
  // in place of the name.
  if (*p == '!' || StartsWithWord(p, "Macro") || StartsWithWord(p, "UndefineMacro")) return;
  std::string& scratch = gMacros.scratch;
  scratch.clear();
  Expansion x{scratch};
  const char* end = p + std::strlen(p);
  // After an error nothing is pushed, and the token keeps its place in the source line.
  if (!Expand(x, p, end, Arguments{}) || !x.changed) return;
  gMacros.bytesInUse += scratch.size() + 1;
  gMacros.buffers.push_back(std::make_unique<std::string>(scratch));
  SetReadingExpansion();
  t.pos = gMacros.buffers.back()->c_str();
}
}  // namespace

void ExpandStatementMacros(TokenState& t, const char* start) {
  // The rest of the line was expanded in one go, so its later statements are already done; another
  // pass would replace words in the result again.
  if (InsideExpansion(start)) return;
  // Most lines use no macro: nothing to look at, nothing allocated.
  if (MainMacroTable()->count == 0 && !Statements().withOpen) return;
  ExpandUsedMacros(t, start);
}

// The mark is the height of the stack, so marks must be restored in reverse order of taking.
std::size_t MacroBufferMark() { return gMacros.buffers.size(); }

void RestoreMacroBuffer(std::size_t mark) {
  // Most lines expand nothing: there is nothing to drop and reading is outside any expansion.
  if (gMacros.buffers.empty() && !gState.macro.expanding && !CurrentToken().modes.inMacroText) return;
  while (gMacros.buffers.size() > mark) {
    gMacros.bytesInUse -= gMacros.buffers.back()->size() + 1;
    gMacros.buffers.pop_back();
  }
  // Reading returns to the enclosing line's expansion if one is left on the stack, otherwise to
  // plain source.
  SetReadingExpansion();
}

bool ExpandMacroText(std::string_view text, std::string& out) {
  // The copy supplies the terminator that the scanning functions need and a string_view may lack.
  std::string source(text);
  out.clear();
  Expansion x{out};
  return Expand(x, source.c_str(), source.c_str() + source.size(), Arguments{});
}

void InstallMacroStatements() {
  SetStatementHandler("Macro", MacroStatement);
  SetStatementHandler("UndefineMacro", UndefineMacroStatement);
}

void ResetMacroExpansion() {
  // The table lived in the compilation heap, which is dropped with it.
  gMacros.mainTable = nullptr;
  gMacros.defining = false;
  // The definition may still point to a record of the dropped table when a compilation ended
  // inside an open macro.
  gMacros.definition = Definition{};
  gMacros.buffers.clear();
  gMacros.bytesInUse = 0;
}

}  // namespace tw::compiler

// The parser keeps the expansion for one logical line through the source reader's hooks.
namespace tw::compiler {
// The qualification is needed here and below: inside the member, the plain name would find the
// member itself and recurse.
std::size_t StatementParser::MacroBufferMark() { return tw::compiler::MacroBufferMark(); }
void StatementParser::RestoreMacroBuffer(std::size_t mark) { tw::compiler::RestoreMacroBuffer(mark); }
}  // namespace tw::compiler
