/*
 * Compiles Enumeration blocks into integer constants. A start statement picks the record to count
 * with and stores it in gEnum.current, EnumerationRegionLine then claims the lines of the block,
 * and each member defines a constant and advances the record. Named records last for the whole
 * compilation, so a later block can continue one. Starting a block also changes line markers and
 * sometimes the current module, and EndEnumeration puts both back.
 */
#include <string>
#include <deque>

#include "constants.h"
#include "declarations.h"
#include "expressions.h"
#include "messages.h"
#include "modules.h"
#include "source.h"
#include "statement_expressions.h"
#include "statements.h"
#include "symbols.h"

namespace tw::compiler {

namespace {

struct EnumerationState {
  // A deque, because `current` points into it and push_back leaves existing elements where they
  // are.
  std::deque<EnumerationRecord> named;  // of this compilation
  EnumerationRecord anonymous;
  // Either `anonymous` or an element of `named`; null between blocks.
  EnumerationRecord* current = nullptr;
  bool savedLineMarkers = false;
  // The module switch of "Enumeration Module::Name", undone by EndEnumeration.
  bool switched = false;
  int savedModule = -1;
  bool savedDeclaration = false;
};
EnumerationState gEnum;

bool Failed() { return CompileErrorIsSet(); }

EnumerationRecord* EnumerationByKey(const std::string& key) {
  for (EnumerationRecord& e : gEnum.named)
    if (NamesEqual(e.name.c_str(), key.c_str())) return &e;
  return nullptr;
}

// The published number is the one the next member would get, not the last one used: with a step of
// 1, it is 6 after a member with value 5.
void PublishValue(std::int64_t value) {
  StatementExpressionCompiler().setConstantInteger("QV_Compiler_EnumerationValue", value);
}

// An integer constant expression from the reading position; `notInteger` is raised for a
// float or string.
bool IntegerConstant(MessageNumber notInteger, std::int64_t& value) {
  StatementValue v;
  if (!StatementExpressionCompiler().compile(kExprScanOnly, ModeInteger64, v)) return false;
  if (v.kind != StatementValue::Constant || v.IsFloatingPoint()) {
    SetCompileError(notInteger);
    return false;
  }
  // `value` is written only on success, so a record keeps its old number when the expression
  // fails.
  value = v.integer;
  return true;
}

// The lexer reads a number or a "#" after a word as an operator; those begin a value.
bool StartsAnOperand(const TokenState& t) {
  // Kinds outside this range are not characters, and casting one to char could make it look like a
  // digit.
  if (t.kind < 0 || t.kind > 0x7F) return false;
  const char c = static_cast<char>(t.kind);
  return IsDigit(static_cast<unsigned char>(c)) || c == '#' || c == '"' || c == '$' || c == '%' ||
         c == '\'' || c == '~';
}

void UndoModuleSwitch() {
  if (!gEnum.switched) return;
  gEnum.switched = false;
  Modules().current = gEnum.savedModule;
  Modules().insideDeclaration = gEnum.savedDeclaration;
}

void StartEnumeration(bool binary, bool runtime) {
  StatementState& st = Statements();
  if (st.regions.enumeration) return SetCompileError(MsgNestedEnumeration);
  // A block abandoned after an error may have left its module switch in place, so it is undone
  // before a new one can be saved over it.
  UndoModuleSwitch();
  st.regions.enumeration = true;
  gEnum.savedLineMarkers = st.lineMarkers;
  st.lineMarkers = false;

  EnumerationRecord& a = gEnum.anonymous;
  a = EnumerationRecord{};
  a.flags = static_cast<std::uint8_t>((runtime ? EnumRuntime : 0) | (binary ? EnumBinary : 0));
  // Doubling needs a start other than 0, so binary blocks begin at 1 and ordinary ones at 0.
  a.current = binary ? 1 : 0;
  gEnum.current = &a;

  TokenState& t = CurrentToken();
  if (t.kind != kTokenWord && t.kind != kTokenEndOfStatement && !StartsAnOperand(t)) return SetCompileError(MsgSyntaxError);
  if (t.kind == kTokenWord && IsWordStart(static_cast<unsigned char>(*t.pos))) {
    ReadTokenBeforeWord(t);
    if (Failed()) return;
    int prefix = -1;
    if (t.kind == kTokenModuleSeparator) {
      // A copy, because the next ReadTokenBeforeWord replaces t.word.
      const std::string module = t.word;
      auto use = ExpressionResolvers().useModulePrefix;
      if (!use || !use(module)) return SetCompileErrorText(MsgModuleNotFound, module.c_str());
      prefix = Modules().prefix;
      ReadTokenBeforeWord(t);
      if (Failed()) return;
    }
    if (EnumerationRecord* found = FindEnumeration(t.word)) {
      // The stored record brings its own flags, step and next value. With a step of 1, a block
      // that ended at 2 continues with 3, and reopening it by the other keyword does not change
      // how it counts.
      gEnum.current = found;
      if (t.kind != kTokenEndOfStatement) return SetCompileErrorText(MsgEnumerationAttributesChanged, t.word.c_str());
      // Members added to another module's enumeration are that module's public constants.
      if (prefix >= 0 && prefix != Modules().current) {
        gEnum.switched = true;
        gEnum.savedModule = Modules().current;
        gEnum.savedDeclaration = Modules().insideDeclaration;
        Modules().current = prefix;
        Modules().insideDeclaration = true;
      }
      PublishValue(found->current);
      return;
    }
    Modules().prefix = -1;
    if (Failed()) return;
    EnumerationRecord named = a;
    named.name = ModuleItemKey(t.word);
    // FindEnumeration reads this flag to tell public enumerations from private ones.
    if (Modules().insideDeclaration) named.flags |= EnumPublic;
    gEnum.named.push_back(named);
    gEnum.current = &gEnum.named.back();
  }
  EnumerationRecord& e = *gEnum.current;
  if (t.kind != kTokenEndOfStatement) {
    // Part of the value has already been read as a token, so the reader goes back for the
    // expression compiler to see all of it. "Enumeration 10 Step 5" then numbers its members 10,
    // 15, 20.
    StepBackBeforeExpression(t);
    if (!IntegerConstant(MsgEnumerationIntegerOnly, e.current)) return;
    if (t.kind == kTokenStep) {
      if (e.flags & EnumBinary) return SetCompileError(MsgStepInBinaryEnumeration);
      if (!IntegerConstant(MsgStepConstantExpected, e.step)) return;
    }
  }
  PublishValue(e.current);
}

void EnumerationStatement(SourceReader&) { StartEnumeration(false, false); }
void EnumerationBinaryStatement(SourceReader&) { StartEnumeration(true, false); }

void EndEnumerationStatement(SourceReader&) {
  StatementState& st = Statements();
  TokenState& t = CurrentToken();
  if (t.kind != kTokenEndOfStatement) return SetCompileError(MsgGarbageAtEndOfLine);
  if (!st.regions.enumeration) return SetCompileError(MsgEndEnumerationWithoutEnumeration);
  st.regions.enumeration = false;
  st.lineMarkers = gEnum.savedLineMarkers;
  gEnum.current = nullptr;
  UndoModuleSwitch();
}

// "#Name [= value]"
void EnumerationMember(TokenState& t) {
  if (t.kind != '#' || !t.word.empty()) return SetCompileError(MsgEnumerationConstantsOnly);
  ReadTokenBeforeWord(t);
  if (Failed()) return;
  if (t.word.empty() || t.literalLength >= 0) return SetCompileError(MsgConstantNameStart);
  // The name is copied because compiling the value reads further tokens into the same state.
  const std::string name = t.word;
  EnumerationRecord& e = *gEnum.current;
  if (t.kind == '=') {
    // An explicit value also becomes the base for the members after it: with a step of 1, "#A =
    // 10" is followed by 11.
    if (!IntegerConstant(MsgEnumerationIntegerOnly, e.current)) return;
  }
  if (t.kind != kTokenEndOfStatement) return SetCompileError(MsgGarbageAtEndOfLine);
  ConstantValue v;
  v.integer = e.current;
  ConstantRecord* c = DefineConstant(name.c_str(), v);
  // After a failed definition the record is not advanced, so no number is used up.
  if (!c) return;
  if (e.flags & EnumRuntime) c->flags |= ConstRuntime;
  if (e.flags & EnumBinary) {
    // Zero moves on to 1, so a leading "#None = 0" is followed by 1, 2, 4. The unsigned product
    // wraps: after 2^62 come the lowest negative value, 0 and then 1 again.
    e.current = e.current == 0 ? 1 : static_cast<std::int64_t>(static_cast<std::uint64_t>(e.current) * 2);
  } else {
    // Unsigned addition wraps where signed overflow would be undefined, and a negative step still
    // counts down.
    e.current = static_cast<std::int64_t>(static_cast<std::uint64_t>(e.current) +
                                          static_cast<std::uint64_t>(e.step));
  }
  PublishValue(e.current);
}

}  // namespace

EnumerationRecord* FindEnumeration(const std::string& name) {
  auto probe = [](const std::string& key) {
    const EnumerationRecord* e = EnumerationByKey(key);
    if (!e) return ItemVisibility::None;
    return (e->flags & EnumPublic) ? ItemVisibility::Public : ItemVisibility::Private;
  };
  const std::string key = ResolveModuleKey(name, probe, MsgModuleItemNotPublic, MsgNone, name);
  return key.empty() ? nullptr : EnumerationByKey(key);
}

// Lines of an Enumeration block; the Import block's lines go to their own parser.
bool EnumerationRegionLine(SourceReader&, std::string_view keyword, const char*) {
  if (!Statements().regions.enumeration || !gEnum.current) return false;
  const std::string k(keyword);
  // These keywords go to their own handlers: EndEnumeration has to close the block, and a second
  // start has to reach the nesting error.
  for (const char* passed : {"EndEnumeration", "Enumeration", "EnumerationBinary"})
    if (NamesEqual(k.c_str(), passed)) return false;
  // Directives such as CompilerIf keep working inside a block. The comparison is case-sensitive,
  // unlike a NamesEqual lookup would need to be, and the bare word "Compiler" is treated as a
  // member line.
  if (keyword.size() > 8 && keyword.substr(0, 8) == "Compiler") return false;
  EnumerationMember(CurrentToken());
  return true;
}

void StartRuntimeEnumeration(bool binary) { StartEnumeration(binary, true); }

void ResetEnumerations() {
  gEnum.switched = false;
  gEnum.named.clear();
  // Clearing `named` destroys the records, so a pointer into it must not survive.
  gEnum.current = nullptr;
}

void InstallEnumerationStatements() {
  SetStatementHandler("Enumeration", EnumerationStatement);
  SetStatementHandler("EnumerationBinary", EnumerationBinaryStatement);
  SetStatementHandler("EndEnumeration", EndEnumerationStatement);
}

}  // namespace tw::compiler
