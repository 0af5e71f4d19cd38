// NewList and NewMap statements, and ForEach over a list or a map.
#include "emit.h"
#include "expressions.h"
#include "lexer.h"
#include "messages.h"
#include "modules.h"
#include "source.h"
#include "state.h"
#include "statements.h"
#include "structures.h"
#include "symbols.h"
#include "types.h"
#include "variables.h"

namespace tw::compiler {
namespace {

bool Failed() { return CompileErrorIsSet(); }
void MarkUsed(const char* command) {
  // The resolver is optional; while none is set, nothing is marked.
  if (ExpressionResolvers().markCommandUsed) ExpressionResolvers().markCommandUsed(command);
}

// NewList name.type() / NewMap name.type([slots])
void NewContainer(bool isMap) {
  // Reads the name, the type suffix and the brackets, declares the record and then writes the line
  // that creates the container at run time.
  TokenState& t = CurrentToken();
  bool pointer = false;
  if (t.kind == '*') {
    // The '*' has to touch the name: "*name" is a pointer container, "* name" an error.
    if (IsBlank(*t.pos)) return SetCompileError(MsgSyntaxError);
    pointer = true;
  }
  ReadTokenBeforeWord(t);
  if (Failed()) return;
  if (t.word.empty() || !IsWordStart(static_cast<unsigned char>(t.word[0])) || t.literalLength >= 0)
    return SetCompileError(MsgSyntaxError);
  const std::string name = t.word;
  if (FindArray(name)) return SetCompileError(MsgNameIsArray);
  SuffixState& st = TypeSuffix();
  const SuffixState saved = st;
  // Cleared so that written tells whether this statement gives a type, and so that no structure or
  // prototype of an earlier one is taken over.
  st.written = false;
  st.structure = nullptr;
  st.prototype = nullptr;
  // Kept now, because reading the suffix moves the same token on.
  const bool dollar = t.dollar;
  ReadTypeSuffixBeforeWord(kSuffixNoType, pointer);
  if (Failed()) return;
  // A written suffix wins over the '$'; the default type applies when there is neither.
  if (dollar && !st.written) {
    st.type = TypeString;
    st.size = 8;
  } else if (!st.written) {
    st.type = st.defaultType;
    st.size = st.defaultSize;
  }
  if (t.kind != '(') {
    st = saved;
    return SetCompileError(MsgSyntaxError);
  }
  std::int32_t slots = 0;
  const char* p = t.pos;
  while (IsBlank(*p)) ++p;
  // For "()" the closing bracket is stepped over by hand. After a slot count it is already the
  // current token, so both ways meet at ReadOperatorOnly with the bracket behind them.
  if (*p == ')') {
    t.pos = p + 1;
  } else if (isMap) {
    CompileExpression(ExprIntegerOnly, ModeInteger32);
    if (Failed() || t.kind != ')') {
      st = saved;
      if (!Failed()) SetCompileError(MsgSyntaxError);
      return;
    }
    slots = static_cast<std::int32_t>(Expression().integer);
  } else {
    // A list takes nothing between its brackets.
    st = saved;
    return SetCompileError(MsgSyntaxError);
  }
  ReadOperatorOnly(t);
  ContainerRecord* c = isMap ? DeclareMap(name, pointer, slots) : DeclareList(name, pointer);
  // The declaration gets no type as an argument and finds it in the suffix state, so the saved
  // state may return only after it.
  st = saved;
  if (!c) return;
  if (t.kind != kTokenEndOfStatement) return SetCompileError(MsgGarbageAtEndOfLine);
  const std::string descriptor = ElementDescriptor(c->elementType, c->structure, pointer);
  // Interface values are integers: the elements hold them as a native list does.
  const bool native = !pointer && (!c->structure || c->structure->IsInterface());
  std::string line;
  if (c->flags & ContainerLocal) line = "var ";
  if (isMap) {
    MarkUsed("ResetMap");
    line += std::string(c->javaScriptName) + "=tarn_NewMap(" + descriptor + "," + (native ? "true" : "false") + ");";
  } else {
    MarkUsed("ResetList");
    // Pointer elements use "_i", structures "object" and native elements the field of their type.
    // A local pointer list X with descriptor D becomes: var X=tarn_NewList(D,"_i",false);
    const std::string field = native ? NativeElementField(c->elementType, false) : pointer ? "_i" : "object";
    line += std::string(c->javaScriptName) + "=tarn_NewList(" + descriptor + ",\"" + field + "\"," +
            (native ? "true" : "false") + ");";
  }
  // A static list or map is made once, with the program.
  if (c->flags & ContainerStatic) AddStaticContainerLine(line);
  else EmitLine(line);
}

}  // namespace

void DeclareContainerStatement(bool isMap) { NewContainer(isMap); }

namespace {

void NewList(SourceReader&) { NewContainer(false); }
void NewMap(SourceReader&) { NewContainer(true); }

// The list or map that a ForEach or its Next names: name() or a field reached by "\".
// Returns the JavaScript reference, empty when the operand is neither.
std::string ContainerOperand(bool& isMap) {
  // Tries three forms in turn: a field reference, a whole container field, then a plain name with
  // an optional module. An empty result without an error means none of them fits, and the caller
  // picks the message.
  TokenState& t = CurrentToken();
  // "*pointer\field()": the '*' was read as the operator after the keyword.
  if (t.kind == '*' && t.pos[-1] == '*') --t.pos;
  std::uint8_t kind = 0;
  std::string field;
  const char* end = nullptr;
  if (ContainerFieldReference(t.pos, kind, field, &end)) {
    t.pos = end;
    ReadOperatorOnly(t);
    isMap = kind == FieldMap;
    return field;
  }
  WholeContainerField whole;
  const char* start = t.pos;
  if (CompileWholeContainerField(start, whole)) {
    isMap = whole.isMap;
    return whole.text;
  }
  // Tells an error inside the field form from a text that is simply not that form; only the latter
  // goes on, from start again.
  if (Failed()) return {};
  t.pos = start;
  ReadTokenBeforeWord(t);
  if (Failed()) return {};
  int prefix = -1;
  if (t.kind == kTokenModuleSeparator) {
    const ModuleRecord* m = FindModule(t.word);
    // The comma operator sets the error and still returns an empty string.
    if (!m) return SetCompileErrorText(MsgModuleNotFound, t.word.c_str()), std::string();
    // The prefix is the module's index in the vector; -1 stands for no module.
    prefix = static_cast<int>(m - Modules().modules.data());
    ReadTokenBeforeWord(t);
    if (Failed()) return {};
  }
  if (t.word.empty() || t.literalLength >= 0) return {};
  const std::string name = t.word;
  if (t.kind == '(') {
    Modules().prefix = prefix;
    ContainerRecord* list = FindList(name);
    if (Failed()) return {};
    // Set again before FindMap, so that its lookup uses the named module whatever FindList left
    // there. A list is preferred to a map of the same name.
    Modules().prefix = list ? -1 : prefix;
    ContainerRecord* map = list ? nullptr : FindMap(name);
    Modules().prefix = -1;
    if (Failed()) return {};
    if (!list && !map) return {};
    ReadTokenBeforeWord(t);
    if (!t.word.empty() || t.kind != ')') return {};
    ReadOperatorOnly(t);
    isMap = map != nullptr;
    return (list ? list : map)->javaScriptName;
  }
  return {};
}

// ForEach list() | ForEach map()
void ForEach(SourceReader&) {
  EmitDebuggerLineMarker(Statements().lineId);
  bool isMap = false;
  const std::string js = ContainerOperand(isMap);
  if (Failed()) return;
  if (js.empty()) return SetCompileError(MsgForEachExpectsContainer);
  if (CurrentToken().kind != kTokenEndOfStatement) return SetCompileError(MsgGarbageAtEndOfLine);
  CheckBlockNesting();
  Block b;
  b.kind = kBlockForEach;
  b.label = ++Statements().labelCounter;
  // The tag and the JavaScript reference together identify the container; ForEachNext compares
  // this text with the operand of Next.
  b.variable = (isMap ? "m:" : "l:") + js;
  b.lineId = Statements().lineId;
  Statements().blocks.push_back(b);
  if (isMap) {
    MarkUsed("ResetMap");
    MarkUsed("NextMapElement");
    // The brace opened here stays open over the statements of the body, until ForEachNext writes
    // the closing one.
    EmitLine("tarn_ResetMap(" + js + "); while (tarn_NextMapElement(" + js + ")) {");
  } else {
    MarkUsed("ResetList");
    MarkUsed("NextElement");
    EmitLine("tarn_ResetList(" + js + "); while (tarn_NextElement(" + js + ")) {");
  }
  // The first marker stands ahead of the loop; this one is inside its braces and so is reached on
  // each pass.
  EmitDebuggerLineMarker(Statements().lineId);
}

void ForEachNext(const Block& block) {
  TokenState& t = CurrentToken();
  // Next without an operand closes the block unchecked.
  if (t.kind != kTokenEndOfStatement) {
    bool isMap = false;
    const std::string js = ContainerOperand(isMap);
    if (Failed()) return;
    if (js.empty()) return SetCompileError(MsgNextExpectsContainer);
    if ((isMap ? "m:" : "l:") + js != block.variable) {
      // The message follows the kind of the open block, not that of the operand: naming a map in
      // the Next of a list loop reports the list mismatch.
      const bool blockIsMap = block.variable.rfind("m:", 0) == 0;
      return SetCompileError(blockIsMap ? MsgForEachMapMismatch : MsgForEachListMismatch);
    }
  }
  EmitLine("}");
}

void Install() {
  SetStatementHandler("NewList", NewList);
  SetStatementHandler("NewMap", NewMap);
  SetStatementHandler("ForEach", ForEach);
  ForEachNextResolver() = ForEachNext;
}

// Installs the handlers during static initialization, so whatever Install writes to must be usable
// before main starts.
const bool kInstalled = (Install(), true);

}  // namespace

// Puts the same handlers in place again; running Install twice does no more than set them anew.
void ResetCollections() { Install(); }

}  // namespace tw::compiler
