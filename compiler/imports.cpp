/*
 * Makes JavaScript functions callable from compiled source, taking them from binary import files
 * and from the lines of Import blocks. ReadImportImage checks a whole image and then appends its
 * functions to gImports, where lookups by name search from the newest entry back. The call hook
 * tries these entries once no procedure or library command has the name, and otherwise passes the
 * call to the hook installed before it. Lines of an Import block take another path: each becomes
 * an imported procedure or a global variable record, and gBlock keeps the block's file names.
 * ResetImportBlocks clears the block state and the use counts but keeps the functions read from
 * files, which go with ClearImports.
 */
#include "imports.h"

#include <cstring>
#include <deque>

#include "declarations.h"
#include "expressions.h"
#include "libraries.h"
#include "messages.h"
#include "modules.h"
#include "os/files.h"
#include "os/paths.h"
#include "phases.h"
#include "procedures.h"
#include "source.h"
#include "standby.h"
#include "statements.h"
#include "symbols.h"
#include "types.h"
#include "memory.h"
#include "variables.h"

namespace tw::compiler {

namespace {

// Puts the first letter in the highest byte, while the image is read lowest byte first.
// Tag("PROC") is 0x50524F43, so the file holds the bytes 43 4F 52 50, the letters reversed.
constexpr std::uint32_t Tag(const char (&t)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[3]));
}

// Commands point into libraries and infos, and lookups hand out pointers to commands. A deque
// keeps its elements in place when it grows at the end; a vector would leave those pointers
// dangling.
struct ImportStore {
  std::deque<ImportLibrary> libraries;
  std::deque<ImportCommand> commands;  // later files after earlier ones
  std::deque<ProcedureInfo> infos;
};
ImportStore gImports;

struct ImportBlockState {
  std::vector<std::string> files;
  bool savedLineMarkers = false;
};
ImportBlockState gBlock;

// Bounds-checked little-endian reads of a file image.
struct Cursor {
  // The image is only referenced, so it must outlive the cursor. pos never passes end, and once ok
  // is false it stays false.
  const std::string& bytes;
  std::size_t pos;
  std::size_t end;
  bool ok = true;

  // Takes up to 8 bytes, the last one first: 34 12 gives 0x12, then 0x1234. After a failure each
  // read gives 0 and moves nothing, so a caller can read several fields and test ok once.
  std::uint64_t Unsigned(int width) {
    if (!ok || end - pos < static_cast<std::size_t>(width)) {
      ok = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[pos + i]);
    pos += width;
    return v;
  }
  // The closing NUL must lie before end, or the read fails; pos then goes behind it. An empty text
  // is valid and takes one byte.
  std::string Text() {
    if (!ok) return {};
    const void* nul = std::memchr(bytes.data() + pos, 0, end - pos);
    if (!nul) {
      ok = false;
      return {};
    }
    const std::size_t n = static_cast<const char*>(nul) - (bytes.data() + pos);
    std::string s = bytes.substr(pos, n);
    pos += n + 1;
    return s;
  }
};

// The first flag that matches wins, so the order of the tests decides when several are set. With
// none set the function returns an integer.
std::uint8_t ReturnTypeOf(std::uint32_t flags, std::uint32_t second) {
  if (flags & ProcReturnString) return TypeString;
  if (flags & ProcReturnDouble) return TypeDouble;
  if (flags & ProcReturnFloat) return TypeFloat;
  if (flags & ProcReturnQuad) return TypeQuad;
  if (flags & ProcReturnLong) return TypeLong;
  if (flags & ProcReturnByte) return TypeByte;
  if (second & ProcReturnCharacter) return TypeCharacter;
  return TypeInteger;
}

bool (*gPreviousCompileCall)(const std::string&, bool) = nullptr;

// A procedure and a library command of the same name come first: the import is the
// fallback of both.
bool ImportCallHook(const std::string& name, bool modulePrefix) {
  // With no import read there is nothing to find, and outside modules the lookups below
  // only look: most calls go straight on.
  const bool nothingImported = gImports.commands.empty() && PlainModuleLookup();
  // A call with a module prefix never reaches the imports. UseImportCommand stands last because it
  // counts a use, which must happen only when the call is compiled here.
  if (!modulePrefix && !nothingImported && !FindProcedure(name) && !FindLibraryCommand(name.c_str())) {
    if (ImportCommand* c = UseImportCommand(name)) {
      CompileProcedureCall(*c->info, c->info->javaScriptName);
      return true;
    }
  }
  return gPreviousCompileCall ? gPreviousCompileCall(name, modulePrefix) : false;
}

// A second installation would save ImportCallHook as its own predecessor, and a call it doesn't
// know would then recurse without end.
void InstallCallHook() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  ExpressionHooks& hooks = ExpressionResolvers();
  gPreviousCompileCall = hooks.compileCall;
  hooks.compileCall = &ImportCallHook;
}

// ---- Import blocks ----------------------------------------------------------------------

void ImportStatement(SourceReader& reader) {
  StatementState& st = Statements();
  TokenState& t = CurrentToken();
  std::string file;
  if (!reader.ParseLiteralStringArgument("Import", file)) return;
  if (st.regions.procedure) return SetCompileError(MsgImportInProcedure);
  // A further Import before EndImport must not save again: lineMarkers is already false by then,
  // and the value to restore would be lost.
  if (!st.regions.import) {
    gBlock.savedLineMarkers = st.lineMarkers;
    st.lineMarkers = false;
  }
  st.regions.import = true;
  // Makes the lexer read "As" as an operator token instead of a plain word.
  t.modes.inImport = true;
  // An empty name opens the block without adding a file. Otherwise a file beside the source being
  // read is preferred, and the name stays as written when there is none or it is a folder.
  if (!file.empty()) {
    const std::string folder = os::pathPart(MainSourceReader().currentFileName());
    const std::string candidate = folder + file;
    gBlock.files.push_back((os::pathExists(candidate) && !os::isFolder(candidate)) ? candidate : file);
  }
}

void EndImportStatement(SourceReader&) {
  StatementState& st = Statements();
  TokenState& t = CurrentToken();
  if (t.kind != kTokenEndOfStatement) return SetCompileError(MsgGarbageAtEndOfLine);
  if (!st.regions.import) return SetCompileError(MsgEndImportWithoutImport);
  st.regions.import = false;
  t.modes.inImport = false;
  st.lineMarkers = gBlock.savedLineMarkers;
}

// [*]name[.type] [As "javaScriptName"]: a global that the JavaScript side owns, so the
// program's head declares nothing for it.
void DeclareImportedVariable(const char* start, const char* nameStart, bool pointer) {
  TokenState& t = CurrentToken();
  // A token is the name with the operator after it.
  const std::string rest(nameStart);
  // The token now reads from a local copy, so every way out must go through finish, which moves it
  // to the end of the real line; pos would dangle otherwise.
  t.pos = rest.c_str();
  t.word.clear();
  t.literalLength = -1;
  t.blankBefore = false;
  ReadSourceToken(t);
  const std::string name = t.word;  // with its "$"
  auto finish = [&] {
    t.kind = kTokenEndOfStatement;
    t.pos = start + std::strlen(start);
  };
  const bool dollar = t.dollar;
  ReadTypeSuffix(0, pointer);
  if (CompileErrorIsSet()) return finish();
  SuffixState& suffix = TypeSuffix();
  // A "$" alone makes the variable a string. With a written suffix as well, the two must agree on
  // a string type.
  if (dollar && !suffix.written) {
    suffix.type = TypeString;
    suffix.size = 8;
  } else if (dollar && suffix.type != TypeString && suffix.type != TypeFixedString) {
    SetCompileErrorText(MsgVariableTypeClash, name.c_str());
    return finish();
  }
  std::string jsName = name;
  if (t.kind == kTokenAs) {
    ReadTokenBeforeWord(t);
    if (t.literalLength < 0) {
      SetCompileErrorText(MsgLiteralStringExpected, "As");
      return finish();
    }
    jsName = t.literal;
    ReadSourceToken(t);
  }
  if (t.kind != kTokenEndOfStatement) {
    SetCompileError(MsgGarbageAtEndOfLine);
    return finish();
  }
  // A variable already in scope with the same type and structure stays as it is, its JavaScript
  // name included.
  if (VariableRecord* old = FindVariableInScope(name, pointer)) {
    if (old->type != suffix.type || old->structure != suffix.structure) SetCompileErrorText(MsgVariableTypeClash, name.c_str());
    return finish();
  }
  ScopeState& scope = Scope();
  const ScopeKeyword keyword = scope.keyword;
  // DeclareVariableRecord works under the scope keyword, so Global is set for this one call and
  // the previous keyword put back.
  scope.keyword = ScopeKeyword::Global;
  VariableRecord* v = DeclareVariableRecord(name, pointer);
  scope.keyword = keyword;
  v->flags |= VarImportedName;
  v->javaScriptName = PoolCopyText(jsName.c_str());
  v->javaScriptLength = static_cast<std::uint32_t>(std::strlen(v->javaScriptName));
  finish();
}

// name[.type](parameters) [As "javaScriptName"]
void DeclareImportEntry(const char* start) {
  TokenState& t = CurrentToken();
  const char* p = start;
  while (IsBlank(*p)) ++p;
  const bool pointer = *p == '*';
  if (pointer) {
    if (IsBlank(p[1])) return SetCompileError(MsgSyntaxError);
    ++p;
  }
  // A line that can't begin with a word, such as a comment, is passed over without an error.
  if (!IsWordStart(static_cast<unsigned char>(*p))) {
    t.kind = kTokenEndOfStatement;
    t.pos = p + std::strlen(p);
    return;
  }
  const char* nameStart = p;
  while (IsWordCharacter(static_cast<unsigned char>(*p))) ++p;
  const std::string name(nameStart, static_cast<std::size_t>(p - nameStart));
  std::string suffix;
  if (*p == '.') {
    const char* s = p + 1;
    while (IsWordCharacter(static_cast<unsigned char>(*s))) ++s;
    suffix.assign(p + 1, s);
    p = s;
  }
  // The "(" must follow the name, suffix or "$" directly to make this a function. "f.l(a)" is one,
  // while "counter.l" goes on as a variable.
  if (p[*p == '$' ? 1 : 0] != '(') return DeclareImportedVariable(start, nameStart, pointer);
  if (pointer) return SetCompileError(MsgSyntaxError);
  if (*p == '$') {
    return SetCompileError(MsgImportStringReturn);
  }
  if (!suffix.empty() && (suffix == "s" || suffix == "S")) return SetCompileError(MsgImportStringReturn);
  // The header reader takes the type before the name, as a Procedure line writes it.
  std::string header = (suffix.empty() ? "" : "." + suffix + " ") + name + p;
  // "Add.l(a, b)" has become ".l Add(a, b)", and "Add(a, b)" is unchanged. As with the variable,
  // the token must leave this local text before the method returns.
  t.pos = header.c_str();
  t.word.clear();
  t.literalLength = -1;
  t.blankBefore = false;
  // Sets the token as if its first step were already read: on the name when there is no suffix,
  // else with the dot consumed and pos on the type.
  if (suffix.empty()) {
    t.kind = kTokenWord;
  } else {
    t.kind = '.';
    ++t.pos;
  }
  ProcedureInfo* info = DeclareProcedure(ProcImported, false);
  if (!info || CompileErrorIsSet()) {
    t.kind = kTokenEndOfStatement;
    t.pos = start + std::strlen(start);
    return;
  }
  std::string jsName = name;
  if (t.kind == kTokenAs) {
    ReadTokenBeforeWord(t);
    if (t.literalLength < 0) {
      SetCompileErrorText(MsgLiteralStringExpected, "As");
    } else {
      jsName = t.literal;
    }
  }
  // Taken before kind is overwritten below. An earlier error keeps its place, since garbage is
  // then not reported.
  const bool garbage = !CompileErrorIsSet() && t.kind != kTokenEndOfStatement;
  info->javaScriptName = PoolString::Copy(jsName);
  // The header copy dies here: leave the token at the end of the real line.
  t.kind = kTokenEndOfStatement;
  t.pos = start + std::strlen(start);
  if (garbage) SetCompileError(MsgGarbageAtEndOfLine);
}

}  // namespace

// True means the line was taken as an import entry. False leaves it to the normal statement
// handling: lines outside a block, Import and EndImport themselves, and Compiler directives, which
// can so choose between entries.
bool ImportRegionLine(SourceReader&, std::string_view keyword, const char* start) {
  if (!Statements().regions.import) return false;
  const std::string k(keyword);
  for (const char* passed : {"EndImport", "Import"})
    if (NamesEqual(k.c_str(), passed)) return false;
  // "CompilerIf" is longer than 8 letters and passes as a directive, while an entry named just
  // "Compiler" is still declared.
  if (k.size() > 8 && k.compare(0, 8, "Compiler") == 0) return false;
  DeclareImportEntry(start);
  return true;
}

void ResetImportBlocks() {
  gBlock = ImportBlockState{};
  CurrentToken().modes.inImport = false;
  InitImportState();
}

void InstallImportStatements() {
  SetStatementHandler("Import", ImportStatement);
  SetStatementHandler("EndImport", EndImportStatement);
  InstallCallHook();
}

// This is the live list: a later Import adds to it and a reset empties it.
const std::vector<std::string>& ImportFileStrings() { return gBlock.files; }

void InitImportState() {
  gBlock.files.clear();
  for (ImportCommand& c : gImports.commands) c.useCount = 0;
  for (ImportLibrary& l : gImports.libraries) l.used = false;
}

// Going backwards lets a later file replace a function of an earlier one. The name is copied
// because a string_view need not end in NUL, which NamesEqual's C strings need.
const ImportCommand* FindImportCommand(std::string_view name) {
  const std::string key(name);
  for (auto it = gImports.commands.rbegin(); it != gImports.commands.rend(); ++it)
    if (NamesEqual(it->name.c_str(), key.c_str())) return &*it;
  return nullptr;
}

ImportCommand* UseImportCommand(std::string_view name) {
  auto* c = const_cast<ImportCommand*>(FindImportCommand(name));
  if (!c) return nullptr;
  ++c->useCount;
  if (c->library) c->library->used = true;
  return c;
}

// The header is five 4-byte fields, 20 bytes: a tag, a field that is ignored, the kind, the
// section and the section's length.
void ReadImportImage(const std::string& path, const std::string& bytes) {
  Cursor head{bytes, 0, bytes.size()};
  const auto magic = head.Unsigned(4);
  head.Unsigned(4);
  const auto kind = head.Unsigned(4);
  const auto section = head.Unsigned(4);
  if (!head.ok || magic != Tag("QUOR") || kind != Tag("IMP1") || section != Tag("PROC")) return;
  const auto length = head.Unsigned(4);
  auto corrupt = [&] {
    const std::string text = "Import file '" + path + "' is truncated or corrupt.";
    SetCompileErrorText(MsgCompilerDirectiveText, text.c_str());
  };
  // The test of head.ok comes first: it proves that 20 bytes exist, so the subtraction can't wrap.
  // An image of 100 bytes may state a length of 80 at most.
  if (!head.ok || length > bytes.size() - 20) return corrupt();
  Cursor c{bytes, 20, 20 + static_cast<std::size_t>(length)};
  const std::string libraryName = c.Text();
  if (!c.ok) return corrupt();
  // Records are checked whole before any enters the table.
  std::vector<ImportCommand> read;
  std::vector<ProcedureInfo> infos;
  while (c.ok && c.pos < c.end) {
    ImportCommand cmd;
    ProcedureInfo info;
    cmd.name = c.Text();
    info.name = PoolString::Lasting(cmd.name);
    info.javaScriptName = PoolString::Lasting(c.Text());
    cmd.parameterText = c.Text();
    info.flags = static_cast<std::uint32_t>(c.Unsigned(4)) | ProcImported;
    info.secondFlags = static_cast<std::uint32_t>(c.Unsigned(4));
    cmd.argumentSize = static_cast<std::uint16_t>(c.Unsigned(2));
    cmd.stringParameters = static_cast<std::int16_t>(c.Unsigned(2));
    cmd.stringPointerParameters = static_cast<std::uint16_t>(c.Unsigned(2));
    const int n = static_cast<std::int16_t>(c.Unsigned(2));
    const int m = static_cast<std::int16_t>(c.Unsigned(2));
    // The counts are signed 16-bit values, so FFFF reads as -1 and is refused. m counts the
    // defaults and can't exceed the n parameters.
    if (!c.ok || n < 0 || m < 0 || m > n) return corrupt();
    std::vector<ProcedureParameter> parameters;
    // Testing ok here stops at the first missing byte, and the same test below keeps the defaults
    // from indexing a list that was cut short.
    for (int i = 0; i < n && c.ok; ++i) {
      ProcedureParameter q;
      q.name = PoolString::Lasting("p" + std::to_string(i + 1));
      q.type = static_cast<std::uint8_t>(c.Unsigned(1));
      parameters.push_back(q);
    }
    for (int i = 0; i < m && c.ok; ++i) {
      // Defaults belong to the last parameters: with n = 3 and m = 1, the single default goes to
      // index 2.
      ProcedureParameter& q = parameters[static_cast<std::size_t>(n - m + i)];
      q.hasDefault = true;
      if (q.type == TypeString) {
        q.defaultIsText = true;
        q.defaultText = PoolString::Lasting(c.Text());
      } else {
        // The same eight bytes are kept as integer and as real, and the parameter's type tells
        // which one counts: 0x3FF0000000000000 is 1.0 as a real.
        const std::uint64_t bits = c.Unsigned(8);
        q.defaultInteger = static_cast<std::int64_t>(bits);
        std::memcpy(&q.defaultReal, &bits, sizeof bits);
      }
    }
    if (!c.ok) return corrupt();
    info.parameters = PoolParameters(ResidentPool(), parameters);
    info.defaultCount = m;
    info.returnType = ReturnTypeOf(info.flags, info.secondFlags);
    info.defined = true;
    read.push_back(std::move(cmd));
    infos.push_back(std::move(info));
  }
  if (!c.ok) return corrupt();
  // From here nothing can fail. The library goes in first so that its commands can point to it,
  // even if the section lists no function.
  ImportLibrary& library = gImports.libraries.emplace_back();
  library.name = libraryName;
  for (std::size_t i = 0; i < read.size(); ++i) {
    ImportCommand& cmd = gImports.commands.emplace_back(std::move(read[i]));
    cmd.library = &library;
    cmd.info = &gImports.infos.emplace_back(std::move(infos[i]));
  }
}

// A file that can't be read is passed over without an error.
void ReadImportFile(const std::string& path) {
  std::string bytes;
  if (!os::readFile(path, bytes)) return;
  ReadImportImage(path, bytes);
}

// Ends every pointer that a lookup returned. The infos hold parameters from ResidentPool, so this
// belongs before a reset of that pool.
void ClearImports() { gImports = ImportStore{}; }

// Goes in reading order and includes entries that a later one of the same name hides from lookups.
// The argument text is a view into the store, and visit must not add or clear imports during the
// walk.
void VisitImportedFunctions(const std::function<void(const ListedImport&)>& visit) {
  for (const ImportCommand& c : gImports.commands) {
    ListedImport f;
    f.name = c.name;
    f.arguments = std::string_view(c.parameterText);
    visit(f);
  }
}

// Only looks, so unlike UseImportCommand it leaves the use count and the library mark alone.
bool IsImportedFunction(std::string_view name) { return FindImportCommand(name) != nullptr; }

}  // namespace tw::compiler
