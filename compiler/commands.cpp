#include "commands.h"
#include "structures.h"

#include <algorithm>

#include "expressions.h"
#include "lexer.h"
#include "messages.h"
#include "modules.h"
#include "source.h"
#include "types.h"
#include "variables.h"

namespace tw::compiler {

namespace {

bool HasCompanion(std::uint8_t type) {
  return type == TypeStructure || type == TypeRuntimeArray || type == TypeRuntimeList ||
         type == TypeRuntimeMap || type == TypeRuntimeStructure;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsStringParameter(std::uint8_t type) {
  return type == TypeString || (type >= TypePointerAscii && type <= TypePointerUtf8) ||
         type == TypeReusableString;
}

bool IsNumericParameter(std::uint8_t type) {
  switch (type) {
    case TypeFloat: case TypeDouble: case TypeQuad: case TypeInteger: case TypeByte:
    case TypeWord: case TypeLong:
      return true;
    default:
      return false;
  }
}

}  // namespace

int ParameterPositionsFilled(const LibraryCommand& command, int argumentCount) {
  const int count = command.parameterCount < 0 ? 0 : command.parameterCount;
  int position = 0;
  for (int i = 0; i < argumentCount; ++i) {
    if (position >= count) return -1;
    position += HasCompanion(command.parameterTypes[position]) ? 2 : 1;
  }
  return position == count ? position : -1;
}

LibraryCommand* SelectCommandVariant(LibraryCommand* command, int argumentCount) {
  if (ParameterPositionsFilled(*command, argumentCount) >= 0) return command;
  for (ListElement* e = command->next; e; e = e->next) {
    auto* variant = static_cast<LibraryCommand*>(e);
    if (!(variant->fileFlags & CmdVariant)) break;
    if (ParameterPositionsFilled(*variant, argumentCount) >= 0) return variant;
  }
  return nullptr;
}

const LibraryCommand* VariantBase(const LibraryCommand* command) {
  const ListElement* e = command;
  while (e && (static_cast<const LibraryCommand*>(e)->fileFlags & CmdVariant)) e = e->previous;
  return static_cast<const LibraryCommand*>(e);
}

std::string_view SharedCommandName(const LibraryCommand& command) {
  std::string_view name = command.name;
  if (!(command.fileFlags & CmdVariant)) return name;
  // The writer names variants base + number (2, 3, ... 10, ...): the whole number goes.
  if (const LibraryCommand* base = VariantBase(&command)) {
    std::string_view baseName = base->name;
    if (name.size() > baseName.size() && NamesEqual(std::string(name.substr(0, baseName.size())).c_str(), base->name)) {
      std::string_view rest = name.substr(baseName.size());
      bool digits = true;
      for (char c : rest) digits = digits && IsDigit(c);
      if (digits) return baseName;
    }
  }
  std::size_t end = name.size();
  while (end > 1 && IsDigit(name[end - 1])) --end;
  return name.substr(0, end);
}

std::string CommandJavaScriptName(const LibraryCommand& command, bool debugger) {
  std::string name = "tarn_";
  name += SharedCommandName(command);
  if (debugger && (command.fileFlags & CmdDebuggerVariant)) name += "_DEBUG";
  return name;
}

std::string EmitCallText(std::string_view name, const std::vector<std::string>& arguments, bool async,
                         bool scanMode) {
  if (scanMode) return "0";
  std::string text = async ? "await " : "";
  text += name;
  text += '(';
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i) text += ',';
    text += arguments[i];
  }
  text += ')';
  return text;
}

void NoteCommandUse(LibraryCommand& command, bool scanMode) {
  if (scanMode) return;
  if (command.useCount >= 0) ++command.useCount;
  command.library->setUsed(true);
  if (command.fileFlags & CmdDeprecated)
    ReportCompileWarning(MsgDeprecatedFunction, std::string(SharedCommandName(command)).c_str());
}

bool CompileLibraryCommandCall(LibraryCommand& called, const std::vector<CallArgument>& arguments,
                               std::string& text, bool scanMode) {
  const bool debugger = gState.settings.DEBUGGER;
  if ((called.internalFlags & CmdDebuggerFunction) && !debugger) scanMode = true;
  LibraryCommand* command = SelectCommandVariant(&called, static_cast<int>(arguments.size()));
  if (!command) {
    SetCompileErrorText(MsgIncorrectParameterCount, called.name);
    return false;
  }
  std::vector<std::string> passed;
  int position = 0;
  for (const CallArgument& argument : arguments) {
    const std::uint8_t type = command->parameterTypes[position];
    if (IsStringParameter(type) && !argument.isString) {
      SetCompileError(MsgStringExpected);
      return false;
    }
    if (IsNumericParameter(type) && argument.isString) {
      SetCompileError(MsgNumberExpected);
      return false;
    }
    if (argument.isFloat && type != TypeFloat && type != TypeDouble && type != TypeAny && IsNumericParameter(type))
      passed.push_back("tarn_BankerRound(" + argument.text + ")");
    else
      passed.push_back(argument.text);
    ++position;
    if (HasCompanion(type)) {
      passed.push_back(argument.companion.empty() ? std::string("null") : argument.companion);
      ++position;
    }
  }
  // A library may come without debugger JavaScript, yet with the debugger such a command
  // calls its debugger function, which would then be missing when the program runs.
  if (debugger && !scanMode && (command->fileFlags & CmdDebuggerVariant) && command->library &&
      !command->library->file.hasDebugJavaScript) {
    RaiseLoadError(command->library->fileName, "no debugger JavaScript for its commands");
    return false;
  }
  NoteCommandUse(*command, scanMode);
  text = EmitCallText(CommandJavaScriptName(*command, debugger), passed, (command->fileFlags & CmdAsync) != 0,
                      scanMode);
  return true;
}

namespace {

bool (*gPreviousCompileCall)(const std::string&, bool) = nullptr;
void (*gPreviousMarkCommandUsed)(const char*) = nullptr;
const LibraryCommand* gScanned = nullptr;  // the command whose parameter kinds the scan asks for
// Above 0 while the arguments of a debugger function that leaves no trace are compiled: they
// are compiled in scan mode, but only there, so their calls still check their arguments.
int gSilentArguments = 0;

int ScannedParameterKind(int position) {
  if (!gScanned || position < 0 || position >= gScanned->parameterCount) return 0;
  return gScanned->parameterTypes[position];
}

std::int32_t ArgumentMode(std::uint8_t type) {
  switch (type) {
    case TypeStructure: case TypeRuntimeStructure: case TypeRuntimeStructureStructure: case TypeStructureCompanion:
      return ModeStructureName;
    case TypeFloat: return ModeFloat;
    case TypeDouble: return ModeDouble;
    case TypeQuad: return ModeInteger64;
    case TypeList: case TypeRuntimeList: case TypeRuntimeListStructure: return ModeList;
    case TypeMap: case TypeRuntimeMap: case TypeRuntimeMapStructure: return ModeMap;
    case TypeAny: return ModeUntyped;
    default: return ModeInteger32;
  }
}

// What the scan of one argument depends on in a parameter's type.
int ScanClass(std::uint8_t type) {
  const bool structure = type == TypeStructure || type == TypeRuntimeStructure;
  const bool container = type == TypeList || type == TypeMap || type == TypeRuntimeList || type == TypeRuntimeMap;
  return (structure ? 1 : 0) | (container ? 2 : 0) | (HasCompanion(type) ? 4 : 0);
}

// Whether scanning for b reads the arguments as scanning for a did, so a second scan would
// only repeat the first (and, nested, double the work per level).
bool SameScan(const LibraryCommand& a, const LibraryCommand& b) {
  const int count = std::max(a.parameterCount, b.parameterCount);
  for (int i = 0; i < count; ++i) {
    const std::uint8_t ta = i < a.parameterCount ? a.parameterTypes[i] : 0;
    const std::uint8_t tb = i < b.parameterCount ? b.parameterTypes[i] : 0;
    if (ScanClass(ta) != ScanClass(tb)) return false;
  }
  return true;
}

bool Scan(const LibraryCommand& command, const TokenState& atParenthesis, ScannedArguments& out) {
  CurrentToken() = atParenthesis;
  gScanned = &command;
  const int silent = gSilentArguments;
  gSilentArguments = 0;  // whatever the scan reads is compiled again
  const bool ok = ScanCallArguments(out, command.name, &ScannedParameterKind);
  gSilentArguments = silent;
  gScanned = nullptr;
  return ok;
}

// The written arguments: the scan repeats the start of an argument that fills two positions.
std::vector<const char*> WrittenStarts(const ScannedArguments& scanned) {
  std::vector<const char*> starts;
  for (const char* start : scanned.starts)
    if (starts.empty() || starts.back() != start) starts.push_back(start);
  return starts;
}

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The constructor name of a container's element structure for its companion argument;
// empty when the elements are native, pointers or interfaces.
std::string ElementStructureName(StructureRecord* s, bool pointer) {
  if (!s || pointer || s->IsInterface()) return {};
  MarkStructureUsed(s);
  return s->javaScriptName;
}

// A whole array passed to a command is written Name(): its JavaScript name is passed.
bool WholeArrayArgument(const char* start, std::string& text, std::string& companion) {
  const char* p = SkipBlanks(start);
  const char* nameStart = p;
  while (IsNameCharacter(*p)) ++p;
  const std::string name(nameStart, p);
  p = SkipBlanks(p);
  const ArrayRecord* record = nullptr;
  if (!name.empty() && *p == '(') {
    p = SkipBlanks(p + 1);
    if (*p == ')') {
      p = SkipBlanks(p + 1);
      if (*p == ',' || *p == ')') record = FindArray(name);
    }
  }
  if (!record) {
    SetCompileError(MsgArrayExpected);
    return false;
  }
  text = record->javaScriptName;
  companion = ElementStructureName(record->structure, record->pointer);
  return true;
}

// A whole list or map passed to a command is written Name(): its JavaScript name is passed.
// False (with error 16 or 103) when the argument is anything else.
bool WholeContainerArgument(const char* start, bool list, std::string& text, std::string* companion = nullptr) {
  const char* p = SkipBlanks(start);
  const char* nameStart = p;
  while (IsNameCharacter(*p)) ++p;
  std::string name(nameStart, p);
  // "Module::Name()": the module becomes the lookup's prefix.
  const ModuleRecord* module = nullptr;
  if (!name.empty() && p[0] == ':' && p[1] == ':') {
    module = FindModule(name);
    if (!module) return SetCompileErrorText(MsgModuleNotFound, name.c_str()), false;
    nameStart = p += 2;
    while (IsNameCharacter(*p)) ++p;
    name.assign(nameStart, p);
  }
  p = SkipBlanks(p);
  const ContainerRecord* record = nullptr;
  if (!name.empty() && *p == '(') {
    p = SkipBlanks(p + 1);
    if (*p == ')') {
      p = SkipBlanks(p + 1);
      if (*p == ',' || *p == ')') {
        if (module) Modules().prefix = static_cast<int>(module - Modules().modules.data());
        record = list ? FindList(name) : FindMap(name);
        Modules().prefix = -1;
        if (CompileErrorIsSet()) return false;
      }
    }
  }
  std::uint8_t fieldKind = 0;
  if (!record && ContainerFieldReference(start, fieldKind, text, &p) && fieldKind == (list ? FieldList : FieldMap)) {
    p = SkipBlanks(p);
    if (*p == ',' || *p == ')') return true;
  }
  if (!record) {
    // A field reached through an element or a pointer: compiled as the operand it is.
    TokenState& t = CurrentToken();
    const TokenState savedToken = t;
    const ExpressionType savedResult = Expression();
    WholeContainerField field;
    const bool found = CompileWholeContainerField(start, field) && field.isMap != list &&
                       (t.kind == ',' || t.kind == ')');
    t = savedToken;
    Expression() = savedResult;
    if (CompileErrorIsSet()) return false;
    if (found) {
      text = field.text;
      if (companion) *companion = ElementStructureName(field.elementStructure, field.pointerElements);
      return true;
    }
  }
  if (!record) {
    SetCompileError(list ? MsgListExpected : MsgMapExpected);
    return false;
  }
  text = record->javaScriptName;
  if (companion)
    *companion = ElementStructureName(record->structure, (record->flags & ContainerPointers) != 0);
  return true;
}

void MarkCommandUsedHook(const char* name) {
  if (FindLibraryCommand(name)) {
    UseLibraryCommand(name, false, ScanMode());
    return;
  }
  if (gPreviousMarkCommandUsed) gPreviousMarkCommandUsed(name);
}

}  // namespace

bool CompileCommandOperand(const std::string& name, bool modulePrefix) {
  LibraryCommand* command = FindLibraryCommand(name.c_str(), modulePrefix);
  // Compile-time functions belong to their own compiler.
  if (!command || (command->internalFlags & CmdCompileTime))
    return gPreviousCompileCall ? gPreviousCompileCall(name, modulePrefix) : false;
  ExpressionState& x = Expr();
  TokenState& t = CurrentToken();
  const TokenState atParenthesis = t;
  ScannedArguments scanned;
  if (!Scan(*command, atParenthesis, scanned)) return true;
  const int written = static_cast<int>(WrittenStarts(scanned).size());
  LibraryCommand* chosen = SelectCommandVariant(command, written);
  if (!chosen) {
    SetCompileErrorText(MsgIncorrectParameterCount, command->name);
    return true;
  }
  if (chosen != command && !SameScan(*command, *chosen) && !Scan(*chosen, atParenthesis, scanned)) return true;
  const TokenState afterCall = t;
  // A scan only needs the call's type: compiling the arguments again at every level of
  // nested calls would double the work per level.
  if (ScanMode() && gSilentArguments == 0) {
    SetResultTypeFromFlags(chosen->fileFlags);
    Expression().flags |= FlagCall;
    Expression().text = "0";
    return true;
  }
  const std::vector<const char*> starts = WrittenStarts(scanned);

  // Without the debugger a debugger function leaves no trace, not even of its arguments.
  const bool silent = (chosen->internalFlags & CmdDebuggerFunction) && !gState.settings.DEBUGGER;
  if (silent) ++x.scanDepth, ++gSilentArguments;
  // Inside a float expression the arguments start from their own modes.
  const std::int32_t savedMode = x.mode;
  std::vector<CallArgument> arguments;
  int position = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::uint8_t type = chosen->parameterTypes[position];
    const bool list = type == TypeList || type == TypeRuntimeList;
    if (list || type == TypeMap || type == TypeRuntimeMap) {
      CallArgument argument;
      if (!WholeContainerArgument(starts[i], list, argument.text, &argument.companion)) break;
      arguments.push_back(std::move(argument));
      position += type == TypeRuntimeList || type == TypeRuntimeMap ? 2 : 1;
      continue;
    }
    if (type == TypeArray || type == TypeRuntimeArray) {
      CallArgument argument;
      if (!WholeArrayArgument(starts[i], argument.text, argument.companion)) break;
      arguments.push_back(std::move(argument));
      position += type == TypeRuntimeArray ? 2 : 1;
      continue;
    }
    t.pos = starts[i];
    CompileExpression(0, ArgumentMode(type));
    if (CompileErrorIsSet()) break;
    ExpressionType& e = Expression();
    if (e.IsLiteral()) FinishLiteralOperand(e);
    arguments.push_back({e.text, e.kind == KindString, e.IsFloat()});
    position += (type == TypeStructure || type == TypeRuntimeArray || type == TypeRuntimeList ||
                 type == TypeRuntimeMap || type == TypeRuntimeStructure)
                    ? 2
                    : 1;
  }
  x.mode = savedMode;
  if (silent) --x.scanDepth, --gSilentArguments;
  t = afterCall;
  if (CompileErrorIsSet()) return true;
  std::string text;
  if (!CompileLibraryCommandCall(*chosen, arguments, text, ScanMode())) return true;
  SetResultTypeFromFlags(chosen->fileFlags);
  Expression().flags |= FlagCall;
  Expression().text = std::move(text);
  return true;
}

void InstallCommandCallHooks() {
  ExpressionHooks& hooks = ExpressionResolvers();
  // Once only: a later hook on top of this one would otherwise be chained below it again.
  static bool chained = false;
  if (!chained && hooks.compileCall != &CompileCommandOperand) {
    chained = true;
    gPreviousCompileCall = hooks.compileCall;
    hooks.compileCall = &CompileCommandOperand;
  }
  if (hooks.markCommandUsed != &MarkCommandUsedHook) {
    gPreviousMarkCommandUsed = hooks.markCommandUsed;
    hooks.markCommandUsed = &MarkCommandUsedHook;
  }
}

}  // namespace tw::compiler
