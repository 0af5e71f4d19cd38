/*
 * Turns the source, one statement at a time, into lines of JavaScript. CompileStatement expands
 * macros, looks the first word up in an index over a table of handlers and calls the one it finds;
 * a statement without a keyword is compiled as an expression. Handlers read operands through the
 * expression compiler's entry points and report failure by setting the compile error and
 * returning. They share gStatements, whose stack of open blocks decides which keywords may come
 * next and whose stack of Select levels runs beside it. ResetSourceState must come before a
 * compilation and CheckUnclosedBlocks after ProcessMainSource, because it reads the blocks still
 * open.
 */
#include "statements.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "compilerconstants.h"
#include "declarations.h"
#include "directives.h"
#include "emit.h"
#include "macros.h"
#include "messages.h"
#include "modules.h"
#include "output.h"
#include "phases.h"
#include "procedures.h"
#include "statement_expressions.h"
#include "symbols.h"
#include "texthelpers.h"

namespace tw::compiler {

namespace {

StatementState gStatements;
// Null until SetDeclarationLineHandler is called. Returning true means the handler took the line;
// false sends the statement on through the rest of the dispatch in CompileStatement.
DeclarationLineHandler gRegionLine = nullptr;

StatementExpressions& Ex() { return StatementExpressionCompiler(); }

// Raised for a table slot whose handler is still null, and by Next when a ForEach block is open
// but no resolver has been set.
void NotSupported(const char* keyword) {
  std::string text = std::string("'") + keyword + "' is not supported yet.";
  SetCompileErrorText(MsgCompilerDirectiveText, text.c_str());
}

std::int32_t LineId() { return gStatements.lineId; }
void Marker() { EmitDebuggerLineMarker(LineId()); }

// Writes the line made of the parts. It is built only when it is written, in one buffer that
// keeps its capacity from line to line.
template <class... Parts>
void EmitParts(const Parts&... parts) {
  if (!EmitterWrites()) return;
  // A static inside a template: each combination of part types has a buffer of its own.
  static std::string line;
  line.clear();
  AppendParts(line, parts...);
  EmitLine(line);
}

// The pointer leads into the block vector, so it holds only until the next push or pop. A handler
// that needs the block after popping takes a copy first.
Block* Innermost() { return gStatements.blocks.empty() ? nullptr : &gStatements.blocks.back(); }

// One more branch of the innermost block's chain: error 372 past kMaxOpenBranches.
void CountBranch(Block& b) {
  // The limit is on the sum over the open blocks, not on this chain alone: an If with 3 ElseIf
  // around a Select with 2 further Case lines counts 5. Popping a block takes its share out again.
  // The first Case is not counted, since it opens the if instead of extending it.
  ++b.branches;
  int open = 0;
  for (const Block& o : gStatements.blocks) open += o.branches;
  if (open > kMaxOpenBranches)
    SetCompileErrorText(MsgNestingTooDeep,
                        (std::to_string(kMaxOpenBranches) + " ElseIf, Else, Case and Default in the open blocks at most").c_str());
}

// The block's label is the counter after the advance: with the counter at 4, an If (advance 2)
// gets label 6, while a Select (advance 0) leaves the counter alone. A nesting error is only set
// here and the block is still pushed. The returned reference lasts until the next push or pop.
Block& PushBlock(std::uint8_t kind, std::int32_t labelAdvance) {
  CheckBlockNesting();
  gStatements.labelCounter += labelAdvance;
  Block b;
  b.kind = kind;
  b.label = gStatements.labelCounter;
  b.lineId = LineId();
  gStatements.blocks.push_back(std::move(b));
  return gStatements.blocks.back();
}

// Pops the innermost block when its kind is one of `kinds`; else errors `none` (no block)
// or 18 (another block is innermost) and returns false.
bool PopBlock(std::initializer_list<std::uint8_t> kinds, MessageNumber none, Block* popped = nullptr) {
  Block* b = Innermost();
  if (!b) {
    SetCompileError(none);
    return false;
  }
  for (std::uint8_t k : kinds) {
    if (b->kind == k) {
      // Copied before the pop, which destroys the block that b points to.
      if (popped) *popped = *b;
      gStatements.blocks.pop_back();
      return true;
    }
  }
  SetCompileError(MsgEndConditionOperandExpected);
  return false;
}

bool CompileValue(std::uint32_t flags, std::int32_t mode, StatementValue& out) {
  return Ex().compile(flags, mode, out);
}

// Condition of If, ElseIf, While and Until.
bool CompileCondition(TokenState& t, StatementValue& out) {
  // An operator of precedence 2 right after the keyword has no left operand, so it cannot begin a
  // condition. The precedence is looked at only when the token is not a word.
  if (t.precedence == 2 && t.kind != kTokenWord) {
    SetCompileError(MsgSyntaxError);
    return false;
  }
  StepBackBeforeExpression(t);
  if (!CompileValue(kExprFreeSlots | 0x20 | kExprCondition, 1, out)) return false;
  if (out.literal) {
    SetCompileError(MsgLiteralStringExpression);
    return false;
  }
  return true;
}

// ---- handlers ----------------------------------------------------------------------

void IfStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  Marker();
  PushBlock(kBlockIf, 2);
  StatementValue c;
  if (!CompileCondition(t, c)) return;
  EmitParts("if (", c.text, ") {");
}

void ElseIfStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  Block* b = Innermost();
  if (!b) return SetCompileError(MsgElseWithoutIf);
  if (b->kind == kBlockElse) return SetCompileError(MsgElseIfAfterElse);
  if (b->kind != kBlockIf) return SetCompileError(MsgEndConditionOperandExpected);
  CountBranch(*b);
  // JavaScript allows no statement between the closing brace and else, so the marker has to be
  // written at the end of the branch before.
  Marker();
  b->label = (gStatements.labelCounter += 1);
  StatementValue c;
  if (!CompileCondition(t, c)) return;
  EmitParts("} else if (", c.text, ") {");
}

void ElseStatement(SourceReader&) {
  Block* b = Innermost();
  if (!b) return SetCompileError(MsgElseWithoutIf);
  if (b->kind != kBlockIf) return SetCompileError(MsgEndConditionOperandExpected);
  CountBranch(*b);
  // The new kind is what ends the chain: a later ElseIf finds kBlockElse and gets its own error, a
  // second Else no longer finds kBlockIf, and EndIf accepts both kinds.
  b->kind = kBlockElse;
  b->label = (gStatements.labelCounter += 1);
  Marker();
  EmitElse();
  Marker();
}

void EndIfStatement(SourceReader&) {
  if (!PopBlock({kBlockIf, kBlockElse}, MsgEndIfWithoutIf)) return;
  EmitBlockEnd();
  // Written after the closing brace, so it is reached whichever branch ran, or none.
  Marker();
}

void WhileStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  PushBlock(kBlockWhile, 1);
  StatementValue c;
  if (!CompileCondition(t, c)) return;
  EmitParts("while (", c.text, ") {");
}

void WendStatement(SourceReader&) {
  Block b;
  if (!PopBlock({kBlockWhile}, MsgWendWithoutWhile, &b)) return;
  // Written before the closing brace, so it belongs to the loop body and is reached at the end of
  // a full pass.
  Marker();
  EmitBlockEnd();
  // The number is the one PushBlock gave the While, as in il_wend7:; and the empty statement is
  // there because a JavaScript label must stand before a statement.
  EmitLine("il_wend" + std::to_string(b.label) + ":;");
}

void RepeatStatement(SourceReader&) {
  PushBlock(kBlockRepeat, 1);
  EmitLine("do {");
  Marker();
}

void UntilStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  if (!PopBlock({kBlockRepeat}, MsgUntilWithoutRepeat)) return;
  Marker();
  StatementValue c;
  if (!CompileCondition(t, c)) return;
  // Until names the condition that ends the loop, while the JavaScript do loop needs the one that
  // continues it. The inner parentheses make the negation cover the whole condition: a>b gives }
  // while (!(a>b)); and not a negation of a alone.
  EmitParts("} while (!(", c.text, "));");
}

void ForeverStatement(SourceReader&) {
  if (!PopBlock({kBlockRepeat}, MsgForeverWithoutRepeat)) return;
  Marker();
  EmitLine("} while(true);");
}

// Break and Continue: the JavaScript statement applies to the innermost JavaScript loop,
// which is the innermost loop block, since If and Select are written as if chains.
void LoopExit(const char* text, MessageNumber noLoop, MessageNumber garbage) {
  TokenState& t = CurrentToken();
  if (t.kind != kTokenEndOfStatement) {
    SetCompileError(garbage);
    return;
  }
  // Walks from the innermost block outwards: a Break in an If inside a While passes the If and
  // stops at the While. The block found is not used further; it only proves that there is a loop
  // for the JavaScript statement to act on.
  for (auto it = gStatements.blocks.rbegin(); it != gStatements.blocks.rend(); ++it) {
    if (IsLoopBlock(it->kind)) {
      Marker();
      EmitLine(text);
      return;
    }
  }
  SetCompileError(noLoop);
}

void BreakStatement(SourceReader&) { LoopExit("break;", MsgBreakLevelTooHigh, MsgBreakParameter); }
void ContinueStatement(SourceReader&) { LoopExit("continue;", MsgContinueOutsideLoop, MsgGarbageAtEndOfLine); }

// For var = start To end [Step s]
void ForStatement(SourceReader&) {
  // The start assignment is written first as a line of its own, and the loop head follows with an
  // empty initializer. With a counter whose text is i, For i = 1 To 10 Step 2 gives i=1; and then
  // for (;10>=i;i+=2) {. The block is pushed only once To has been seen, so an error in the
  // assignment leaves no For open.
  TokenState& t = CurrentToken();
  Marker();
  StepBackBeforeExpression(t);
  StatementValue counter;
  bool written = false;
  if (!Ex().compileStatement(counter, written)) return;
  // When nothing was written, the text after For was a plain value and not an assignment or call,
  // so no counter has been set.
  if (!written) return SetCompileError(MsgIllegalForExpression);
  if (counter.IsFloatingPoint()) return SetCompileError(MsgForExpectsAssignment);
  if (counter.kind != StatementValue::Variable) return SetCompileError(MsgForExpectsAssignment);
  if (!counter.plainVariable || counter.structured) return SetCompileError(MsgStructuredForCounter);
  CloseWithSemicolon();
  OpenHead("for (;");
  if (t.kind != kTokenTo) return SetCompileError(MsgForWithoutTo);
  Block& b = PushBlock(kBlockFor, 2);
  // Kept as JavaScript text, so that Next can compare the variable named after it.
  b.variable = counter.text;
  StatementValue limit;
  if (!CompileValue(kExprFreeSlots | 0x20 | kExprNoString, 0, limit)) return;
  if (limit.comparison) return SetCompileError(MsgSyntaxError);
  // Only a limit that is not a constant is converted at run time; a float constant keeps its text.
  // The entry point may be null, and then the limit stays as compiled.
  if (limit.kind != StatementValue::Constant && limit.IsFloatingPoint() && Ex().resetFloatForLimit)
    Ex().resetFloatForLimit(limit);
  std::int64_t step = 1;
  if (t.kind == kTokenStep) {
    StatementValue s;
    if (!CompileValue(kExprFreeSlots, 0, s)) return;
    // The step must be an integer constant because its sign chooses the comparison while
    // compiling: a variable or 1.5 is refused. The 32-bit range keeps the cast into the block's
    // step from changing the value.
    if (s.kind != StatementValue::Constant || s.IsFloatingPoint() || s.integer < INT32_MIN || s.integer > INT32_MAX)
      return SetCompileError(MsgStepConstantExpected);
    step = s.integer;
  } else if (t.kind != kTokenEndOfStatement) {
    return SetCompileError(MsgSyntaxError);
  }
  // The block is taken from the stack again instead of through the earlier reference, as
  // expressions have been compiled in between.
  gStatements.blocks.back().step = static_cast<std::int32_t>(step);
  // The limit stands on the left, so an upward loop tests >= and a downward one <=: For i = 10 To
  // 1 Step -1 gives 1<=i;i+=-1. A step of 0 counts as upward. The limit's text is part of the loop
  // condition, so JavaScript evaluates it again before each pass.
  if (EmitterWrites())
    EmitParts(limit.text, step >= 0 ? ">=" : "<=", counter.text, ";", counter.text, "+=", std::to_string(step), ") {");
}

void NextStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  Block* b = Innermost();
  if (!b) return SetCompileError(MsgNextWithoutFor);
  if (b->kind != kBlockFor && b->kind != kBlockForEach) return SetCompileError(MsgEndConditionOperandExpected);
  // The block is copied and popped before the variable is checked, so a Next with the wrong name
  // still closes its For. For a ForEach block the resolver gets the copy and does the rest,
  // including whatever follows Next.
  Block popped = *b;
  gStatements.blocks.pop_back();
  Marker();
  if (popped.kind == kBlockForEach) {
    if (ForEachNextResolver()) return ForEachNextResolver()(popped);
    return NotSupported("ForEach");
  }
  if (t.kind != kTokenEndOfStatement) {
    StepBackBeforeExpression(t);
    // The name after Next is compiled only for its text, so writing is off meanwhile. The depth is
    // lowered before the result is tested; otherwise a failed expression would leave writing off
    // for good.
    Ex().raiseScanDepth(1);
    StatementValue v;
    bool ok = CompileValue(kExprFreeSlots, 0, v);
    Ex().raiseScanDepth(-1);
    if (!ok) return;
    if (v.text != popped.variable) return SetCompileError(MsgWrongNextVariable);
  }
  EmitBlockEnd();
}

void SelectStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  Marker();
  SelectLevel level;
  // The counter only rises within a compilation, so nested and successive Selects get different
  // variables: tw_select1, tw_select2 and so on.
  level.name = "tw_select" + std::to_string(++gStatements.selectCounter);
  PushBlock(kBlockSelect, 0);
  StepBackBeforeExpression(t);
  StatementValue v;
  // Pushed next to the Select block so that the two stacks stay in step; EndSelect removes one
  // entry from each. Later changes must go through selects.back(), since level was copied.
  gStatements.selects.push_back(level);
  if (!CompileValue(kExprFreeSlots | 0x20, 0, v)) return;
  if (v.literal) return SetCompileError(MsgLiteralStringExpression);
  gStatements.selects.back().isString = v.kind == StatementValue::String;
  // The value goes into a variable, so the Select expression is evaluated once, however many cases
  // are compared with it.
  EmitParts("var ", level.name, "=", v.text, ";");
}

// Case v1, v2, a To b, ...
void CaseStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  Block* b = Innermost();
  if (b && b->kind == kBlockDefault) return SetCompileError(MsgDefaultNotLast);
  if (!b || (b->kind != kBlockSelect && b->kind != kBlockCase) || gStatements.selects.empty())
    return SetCompileError(MsgCaseWithoutSelect);
  SelectLevel& select = gStatements.selects.back();
  // The first Case opens the if and adds no branch to the chain; each later one becomes an else if
  // and is counted.
  if (b->kind != kBlockSelect) CountBranch(*b);
  Marker();
  // For tw_select1, the line Case 1, 3 To 5, 9 grows to if (tw_select1==1 || (tw_select1>=3 &&
  // tw_select1<=5) || tw_select1==9) {. A range has its own parentheses, and the item flagged as
  // first is the one written without a leading ||.
  std::string line = b->kind == kBlockSelect ? "if (" : "} else if (";
  if (t.kind != kTokenWord && (t.precedence == 1 || t.precedence == 2)) return SetCompileError(MsgSyntaxError);
  StepBackBeforeExpression(t);
  bool first = true;
  for (;;) {
    StatementValue a;
    if (!CompileValue(kExprFreeSlots, 0, a)) return;
    // An item is placed right behind a comparison operator, so it must be a plain value; one built
    // with And, Or, XOr, Not or a comparison is refused.
    if (a.logical) return SetCompileError(MsgLogicInCase);
    if (a.comparison || (t.kind != ',' && t.kind != kTokenTo && t.kind != kTokenEndOfStatement))
      return SetCompileError(MsgSyntaxError);
    const bool isString = a.kind == StatementValue::String;
    // Each item must be of the Select value's type, string or number. The test is repeated for
    // every item, as a list may mix them.
    if (select.isString && !isString) return SetCompileErrorText(MsgStringExpectedNotNumber, "Case");
    if (!select.isString && isString) return SetCompileErrorText(MsgNumberExpectedNotStringFor, "Case");
    if (t.kind == kTokenTo) {
      if (isString) return SetCompileError(MsgSyntaxError);
      line += (first ? "(" : " || (") + select.name + ">=" + a.text;
      StatementValue z;
      if (!CompileValue(kExprFreeSlots, 0, z)) return;
      if (z.logical) return SetCompileError(MsgLogicInCase);
      if (z.comparison || (t.kind != ',' && t.kind != kTokenEndOfStatement)) return SetCompileError(MsgSyntaxError);
      if (z.kind == StatementValue::String) return SetCompileErrorText(MsgNumberExpectedNotStringFor, "Case");
      line += " && " + select.name + "<=" + z.text + ")";
    } else {
      line += (first ? "" : " || ") + select.name + "==" + a.text;
    }
    first = false;
    if (t.kind != ',') break;
  }
  // Written only when the whole list has passed its checks, so a bad item leaves no half-built
  // head behind.
  EmitLine(line + ") {");
  ++select.branches;
  // Leaving kBlockSelect lifts the rule in CompileStatement that only Case, Default or EndSelect
  // may follow a Select.
  b->kind = kBlockCase;
}

void DefaultStatement(SourceReader&) {
  Block* b = Innermost();
  if (!b || gStatements.selects.empty() || b->kind == kBlockDefault) return SetCompileError(MsgDefaultWithoutSelect);
  // Default is written as an else, which needs an if before it, so at least one Case must have
  // come first.
  if (b->kind == kBlockSelect) return SetCompileError(MsgDefaultWithoutCase);
  if (b->kind != kBlockCase) return SetCompileError(MsgDefaultWithoutSelect);
  CountBranch(*b);
  Marker();
  EmitElse();
  Marker();
  ++gStatements.selects.back().branches;
  // A later Case or a second Default recognises this kind and is refused, which keeps Default
  // last.
  b->kind = kBlockDefault;
}

void EndSelectStatement(SourceReader&) {
  if (gStatements.selects.empty()) return SetCompileError(MsgEndSelectWithoutSelect);
  // The block is popped first: when another block is innermost the handler returns here with the
  // Select level untouched, so the two stacks still match.
  if (!PopBlock({kBlockSelect, kBlockCase, kBlockDefault}, MsgEndSelectWithoutSelect)) return;
  // A Select without any Case or Default has opened no brace, so there is none to close.
  if (gStatements.selects.back().branches > 0) EmitBlockEnd();
  gStatements.selects.pop_back();
}

void WithStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  if (gStatements.withOpen) return SetCompileErrorText(MsgCannotBeNested, "With");
  if (t.modes.inMacroText) return SetCompileError(MsgWithInMacro);
  if (t.kind != kTokenWord && t.kind != '*') return SetCompileError(MsgSyntaxError);
  // The star has already been read as a token; one step back puts it into the kept text.
  if (t.kind == '*') --t.pos;
  const char* start = t.pos;
  const char* p = start;
  while (*p != 0 && *p != ':' && *p != ';' && *p != kMacroSeparator) ++p;
  if (*p == ':' && p[1] != ':') return SetCompileError(MsgColonAfterWith);
  const char* end = p;
  while (end > start && IsBlank(end[-1])) --end;
  // The operand is kept as source text, without its trailing blanks, and is not compiled here.
  gStatements.withText.assign(start, static_cast<std::size_t>(end - start));
  gStatements.withOpen = true;
  // The text was scanned by hand, so the token state must be moved past it and set to the end of
  // the statement; CompileStatement would otherwise report garbage at the end of the line.
  t.pos = p;
  t.kind = kTokenEndOfStatement;
}

void EndWithStatement(SourceReader&) {
  if (!gStatements.withOpen) return SetCompileError(MsgEndWithWithoutWith);
  gStatements.withOpen = false;
  gStatements.withText.clear();
}

// Swap a, b
void SwapStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  Marker();
  StepBackBeforeExpression(t);
  StatementValue a, b;
  if (!CompileValue(kExprFreeSlots, 0, a)) return;
  if (t.kind != ',') return SetCompileError(MsgSyntaxError);
  if (!CompileValue(kExprFreeSlots, 0, b)) return;
  // Accepts what can be assigned to: a variable that is no structure. A string passes only as a
  // plain variable, which excludes literals.
  auto native = [](const StatementValue& v) {
    return (v.kind == StatementValue::Variable || (v.kind == StatementValue::String && !v.literal && v.plainVariable)) &&
           !v.structured;
  };
  // The size alone does not tell the types apart: a 32-bit float and a 4-byte integer have the
  // same size, as have a double and a quad, so the type flags must agree too.
  if (!native(a) || !native(b) || a.kind != b.kind || a.size != b.size || a.isFloat != b.isFloat ||
      a.isDouble != b.isDouble || a.is64 != b.is64) {
    return SetCompileError(MsgSwapTypes);
  }
  EmitSwap(a.text, b.text);
  // Carried into the head sections by FillStatementHeadSections once the source has been compiled.
  gStatements.usesSwap = true;
}

// End [value]
void EndStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  Marker();
  if (gState.settings.DLL) return SetCompileErrorText(MsgCommandNotInDll, "End");
  if (t.kind != kTokenEndOfStatement) {
    StepBackBeforeExpression(t);
    StatementValue v;
    if (!CompileValue(kExprFreeSlots | kExprNoString, 0, v)) return;
  }
  EmitEnd(gState.appBuild);
}

// Debug value [, level]: only with line markers on; otherwise nothing is compiled or checked.
void DebugStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  // The tokens still have to be read past, or the unread value would count as garbage at the end
  // of the line.
  if (!gStatements.lineMarkers) return SkipStatementTokens(t);
  std::string& out = CurrentOutput().text;
  // The level comes after the value, when the output has already been written. The length is noted
  // here so that everything from the marker on can be cut off again.
  const std::size_t mark = out.size();
  Marker();
  gStatements.debugMark = true;
  Ex().setDebugMark(true);
  StepBackBeforeExpression(t);
  StatementValue v;
  bool ok = CompileValue(kExprFreeSlots | 0x20, 1, v);
  // Both marks are cleared before the result is tested, so a failing value does not leave them set
  // for the following statements.
  Ex().setDebugMark(false);
  gStatements.debugMark = false;
  if (!ok) return;
  EmitDebugPrint(v);
  if (t.kind == ',') {
    StatementValue level;
    if (!CompileValue(kExprFreeSlots, 0, level)) return;
    if (level.kind != StatementValue::Constant || level.IsFloatingPoint()) return SetCompileError(MsgSyntaxError);
    // With a debug level of 2, Debug x, 2 stays and Debug x, 3 is removed. The size test keeps
    // resize from lengthening the text should the output have become shorter than the noted
    // length.
    if (level.integer > gStatements.debugLevel && out.size() >= mark) out.resize(mark);
  }
}

void DebugLevelStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  StepBackBeforeExpression(t);
  // The level takes effect while compiling, so its expression is only scanned and must come out as
  // an integer constant.
  Ex().raiseScanDepth(1);
  StatementValue v;
  bool ok = CompileValue(kExprFreeSlots, 0, v);
  Ex().raiseScanDepth(-1);
  if (!ok) return;
  if (v.kind != StatementValue::Constant || v.IsFloatingPoint()) return SetCompileError(MsgSyntaxError);
  // Keeps the low 32 bits: 4294967297 becomes 1.
  gStatements.debugLevel = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.integer));
}

void EnableDebuggerStatement(SourceReader&) {
  if (gState.settings.DEBUGGER) gStatements.lineMarkers = true;
}

void DisableDebuggerStatement(SourceReader&) {
  // Written while markers are still on, so the DisableDebugger line itself is marked before they
  // stop.
  if (gStatements.lineMarkers) EmitLineMarker(LineId());
  if (gState.settings.DEBUGGER) gStatements.lineMarkers = false;
}

// The mode is held in several places that must change together: the statement state, the built-in
// constant with both its integer and its real value, and the expression compiler with its own copy
// of the constant.
void SetExplicit(bool on) {
  gStatements.explicitMode = on;
  for (BuiltinConstant& c : CompilerConstants())
    if (c.name == "QV_Compiler_EnableExplicit") c.integer = on ? 1 : 0, c.real = on ? 1 : 0;
  Ex().setConstantInteger("QV_Compiler_EnableExplicit", on ? 1 : 0);
  Ex().setExplicit(on);
}
void EnableExplicitStatement(SourceReader&) { SetExplicit(true); }
void DisableExplicitStatement(SourceReader&) { SetExplicit(false); }

void CallDebuggerStatement(SourceReader&) {
  // With line markers off, the statement writes nothing at all.
  if (!gStatements.lineMarkers) return;
  Marker();
  EmitLine("debugger;");
}

void MarkerOnlyStatement(SourceReader&) { Marker(); }

void ReturnStatement(SourceReader&) {
  if (gStatements.regions.procedure) return SetCompileError(MsgGosubInProcedure);
  Marker();
}

void IncludePathStatement(SourceReader& r) { r.IncludePathStatement(); }
void IncludeFileStatement(SourceReader& r) { r.IncludeFileStatement(false); }
void XIncludeFileStatement(SourceReader& r) { r.IncludeFileStatement(true); }

// ---- the dispatch table ----------------------------------------------------------------

struct Keyword {
  const char* name;
  StatementHandler handler;  // null: a later part fills the slot
  // Set for Case, Default and EndSelect, the statements accepted directly after a Select line.
  bool allowedAfterSelect = false;
};

// Compared without regard to case. Null handlers raise "not supported yet".
std::vector<Keyword>& KeywordTable() {
  // Built on first use, so handlers can be installed at any time. The keyword index keeps pointers
  // to these elements: handlers may be replaced in place, but after the first lookup nothing may
  // be added or removed, as a reallocation would leave the index pointing at freed memory.
  static std::vector<Keyword> table = {
      {"Break", BreakStatement},
      {"Case", CaseStatement, true},
      {"CallDebugger", CallDebuggerStatement},
      {"Continue", ContinueStatement},
      {"CompilerError", nullptr},
      {"CompilerWarning", nullptr},
      {"Data", nullptr},
      {"Data$", nullptr},
      {"DataSection", nullptr},
      {"DeclareModule", nullptr},
      {"Default", DefaultStatement, true},
      {"Define", nullptr},
      {"Define$", nullptr},
      {"Dim", nullptr},
      {"DisableDebugger", DisableDebuggerStatement},
      {"EnableDebugger", EnableDebuggerStatement},
      {"Debug", DebugStatement},
      {"DebugLevel", DebugLevelStatement},
      {"DisableExplicit", DisableExplicitStatement},
      {"EnableExplicit", EnableExplicitStatement},
      {"DisableQuorLibrary", nullptr},
      {"Else", ElseStatement},
      {"ElseIf", ElseIfStatement},
      {"EndIf", EndIfStatement},
      {"EndSelect", EndSelectStatement, true},
      {"EndProcedure", nullptr},
      {"Enumeration", nullptr},
      {"EnumerationBinary", nullptr},
      {"EndEnumeration", nullptr},
      {"EndInterface", nullptr},
      {"EndStructure", nullptr},
      {"EndImport", nullptr},
      {"EndModule", nullptr},
      {"EndDeclareModule", nullptr},
      {"End", EndStatement},
      {"EnableJS", nullptr},
      {"EndDataSection", nullptr},
      {"EndWith", EndWithStatement},
      {"For", ForStatement},
      {"ForEach", nullptr},
      {"Forever", ForeverStatement},
      {"FakeReturn", MarkerOnlyStatement},
      {"Global", nullptr},
      {"Global$", nullptr},
      {"HeaderSection", nullptr},
      {"EndHeaderSection", nullptr},
      {"If", IfStatement},
      {"Interface", nullptr},
      {"Import", nullptr},
      {"ImportC", nullptr},
      {"IncludePath", IncludePathStatement},
      {"IncludeFile", IncludeFileStatement},
      {"XIncludeFile", XIncludeFileStatement},
      {"Macro", nullptr},
      {"Module", nullptr},
      {"Next", NextStatement},
      {"NewList", nullptr},
      {"NewMap", nullptr},
      {"Procedure", nullptr},
      {"Procedure$", nullptr},
      {"ProcedureC", nullptr},
      {"ProcedureC$", nullptr},
      {"ProcedureDLL", nullptr},
      {"ProcedureDLL$", nullptr},
      {"ProcedureCDLL", nullptr},
      {"ProcedureCDLL$", nullptr},
      {"Declare", nullptr},
      {"Declare$", nullptr},
      {"DeclareC", nullptr},
      {"DeclareC$", nullptr},
      {"DeclareDLL", nullptr},
      {"DeclareDLL$", nullptr},
      {"DeclareCDLL", nullptr},
      {"DeclareCDLL$", nullptr},
      {"Prototype", nullptr},
      {"Prototype$", nullptr},
      {"PrototypeC", nullptr},
      {"PrototypeC$", nullptr},
      {"ProcedureReturn", nullptr},
      {"Protected", nullptr},
      {"Protected$", nullptr},
      {"Read", nullptr},
      {"Read$", nullptr},
      {"Restore", nullptr},
      {"Repeat", RepeatStatement},
      {"ReDim", nullptr},
      {"Return", ReturnStatement},
      {"Runtime", nullptr},
      {"Select", SelectStatement},
      {"Shared", nullptr},
      {"Static", nullptr},
      {"Structure", nullptr},
      {"StructureUnion", nullptr},
      {"EndStructureUnion", nullptr},
      {"Swap", SwapStatement},
      {"Until", UntilStatement},
      {"UnuseModule", nullptr},
      {"UseModule", nullptr},
      {"UndefineMacro", nullptr},
      {"While", WhileStatement},
      {"Wend", WendStatement},
      {"With", WithStatement},
      // Conditional compilation: looked at first, also while skipping.
      {"CompilerIf", nullptr},
      {"CompilerElseIf", nullptr},
      {"CompilerElse", nullptr},
      {"CompilerEndIf", nullptr},
      {"CompilerSelect", nullptr},
      {"CompilerCase", nullptr},
      {"CompilerDefault", nullptr},
      {"CompilerEndSelect", nullptr},
  };
  return table;
}

// Folds A to Z only and leaves every other byte as it is, whatever the locale, so bytes of UTF-8
// sequences pass unchanged.
unsigned char FoldAscii(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

// The bytes of a word of 1 to 24 bytes as three numbers, read without passing its end: a
// shorter word is read by loads that overlap, a word of at most 16 bytes leaves `b` zero.
// Two words of the same length are equal when their keys are.
struct WordKey {
  std::uint64_t a = 0, b = 0, c = 0;
};

// The length must be at least 1. "While" (5 bytes) is read as "Whil" and "hile", "If" as I, f, f,
// and a word of 17 bytes as bytes 0-7, 8-15 and 9-16. Each byte is covered at least once, so equal
// keys of equal length mean equal words. Byte order does not matter, because both sides of a
// comparison are loaded the same way.
[[gnu::always_inline]] inline WordKey LoadWordKey(const char* p, std::size_t n) {
  WordKey k;
  if (n >= 8) {
    std::memcpy(&k.a, p, 8);
    if (n > 16) std::memcpy(&k.b, p + 8, 8);
    std::memcpy(&k.c, p + n - 8, 8);
  } else if (n >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    k.a = first | static_cast<std::uint64_t>(last) << 32;
  } else {
    k.a = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
          static_cast<unsigned char>(p[n - 1]) << 16;
  }
  return k;
}

// Tied to WordKey, whose three 8-byte loads cover 24 bytes at most. Raising it without another
// load would leave bytes in the middle uncompared.
constexpr std::size_t kLongestKeyword = 24;

// The keywords sorted by first letter and length, in one flat array; a group (first letter,
// length) is the range between two starts. A byte matches a keyword's letter when "| 0x20"
// gives its lower case (only its two cases do), any other byte exactly.
struct KeywordIndex {
  struct Entry {
    Keyword* keyword;
    WordKey lower;  // the name in lower case
    WordKey mask;   // 0x20 where the name has a letter, 0 elsewhere
  };
  std::vector<Entry> entries;
  // 26 letters times 25 lengths (0 to 24) make 650 groups; the extra element closes the last one,
  // so start[g + 1] exists for every group. The word "while" falls into group 22 * 25 + 5 = 555.
  std::array<std::uint16_t, 26 * (kLongestKeyword + 1) + 1> start{};

  static std::size_t Group(unsigned char first, std::size_t length) {
    return static_cast<std::size_t>(first - 'a') * (kLongestKeyword + 1) + length;
  }
};

// Built once, out of line: the lookup itself keeps few registers.
[[gnu::noinline]] KeywordIndex BuildKeywordIndex() {
  KeywordIndex x;
  std::vector<Keyword>& table = KeywordTable();
  x.entries.reserve(table.size());
  for (Keyword& k : table) {
    const std::size_t length = std::strlen(k.name);
    const unsigned char first = FoldAscii(k.name[0]);
    // A name that is too long, empty or does not begin with a letter is a mistake in the table and
    // not in the compiled source, hence an exception instead of a compile error.
    if (length > kLongestKeyword || first < 'a' || first > 'z') throw std::logic_error(k.name);
    // Filled only up to the length; LoadWordKey reads no byte beyond it.
    char lower[kLongestKeyword], mask[kLongestKeyword];
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned char c = FoldAscii(k.name[i]);
      lower[i] = static_cast<char>(c);
      // Only letters may ignore bit 0x20. With the bit masked for '$' (0x24) as well, the control
      // byte 0x04 would match the end of "Data$".
      mask[i] = c >= 'a' && c <= 'z' ? 0x20 : 0;
    }
    x.entries.push_back({&k, LoadWordKey(lower, length), LoadWordKey(mask, length)});
  }
  auto groupOf = [](const KeywordIndex::Entry& e) {
    return KeywordIndex::Group(FoldAscii(e.keyword->name[0]), std::strlen(e.keyword->name));
  };
  // Stable: a group keeps the table's order, which decides between equal names.
  std::stable_sort(x.entries.begin(), x.entries.end(),
                   [&groupOf](const KeywordIndex::Entry& a, const KeywordIndex::Entry& b) { return groupOf(a) < groupOf(b); });
  std::size_t at = 0;
  // Entries are sorted by group, so one pass is enough: the position moves up to the first entry
  // whose group is not below g. An empty group gets the same start as the next one and so an empty
  // range.
  for (std::size_t g = 0; g < x.start.size(); ++g) {
    while (at < x.entries.size() && groupOf(x.entries[at]) < g) ++at;
    x.start[g] = static_cast<std::uint16_t>(at);
  }
  return x;
}

// Every statement looks here: the word is compared where it stands, as one key.
Keyword* FindKeyword(std::string_view word) {
  const std::size_t n = word.size();
  if (n == 0 || n > kLongestKeyword) return nullptr;
  static const KeywordIndex index = BuildKeywordIndex();
  const unsigned char first = FoldAscii(word[0]);
  if (first < 'a' || first > 'z') return nullptr;
  const std::size_t g = KeywordIndex::Group(first, n);
  const std::size_t from = index.start[g], to = index.start[g + 1];
  if (from == to) return nullptr;
  const WordKey w = LoadWordKey(word.data(), n);
  for (std::size_t k = from; k < to; ++k) {
    const KeywordIndex::Entry& e = index.entries[k];
    if ((((w.a | e.mask.a) ^ e.lower.a) | ((w.b | e.mask.b) ^ e.lower.b) | ((w.c | e.mask.c) ^ e.lower.c)) == 0)
      return e.keyword;
  }
  return nullptr;
}

// The directives that must still run in an inactive branch so that its end is found. CompilerError
// and CompilerWarning share the prefix but have to be skipped there.
bool IsCompilerDirective(const Keyword* k) { return k && std::strncmp(k->name, "Compiler", 8) == 0 &&
                                                   std::strcmp(k->name, "CompilerError") != 0 &&
                                                   std::strcmp(k->name, "CompilerWarning") != 0; }

// A word alone ended by ':': a label, which only a DataSection takes.
void LabelStatement(TokenState& t) {
  if (t.blankBefore) return SetCompileError(MsgSyntaxError);
  if (!gStatements.regions.dataSection) return SetCompileError(MsgLabelOutsideDataSection);
  DefineDataLabel(t.word);
}

// Inline JavaScript: the rest of the logical line (or of the macro statement) as it is.
void InlineJavaScript(TokenState& t, const char* bang) {
  const char* p = bang + 1;
  const char* end = p;
  while (*end != 0 && *end != kMacroSeparator) ++end;
  // This path is taken before the general test for inactive branches, so it needs its own; the
  // text is still read past.
  if (!gState.error.inactiveBranch) EmitLine(std::string_view(p, static_cast<std::size_t>(end - p)));
  t.separator = 0;
  t.macroSeparator = 0;
  // No token was read, so the separator flags are set by hand, and the position moves behind the
  // separator to where the macro's next statement begins.
  if (*end == kMacroSeparator) {
    t.separator = 1;
    t.macroSeparator = 1;
    ++end;
  }
  t.pos = end;
  t.kind = kTokenEndOfStatement;
}

// A statement that begins with no keyword: an expression statement.
void CompileOtherStatement(TokenState& t, const char* start, bool startsWithWord) {
  if (startsWithWord) {
    const std::int32_t k = t.kind;
    // What may follow a leading word: a call, a field or module access, an assignment, an operator
    // of precedence 3 or more, or a separator. Two words in a row, as in foo bar, are a syntax
    // error.
    bool accepted = k == '(' || k == '.' || k == '=' || k == '\\' || k == '{' || t.precedence >= 3 ||
                    k == kTokenModuleSeparator ||
                    (k == kTokenEndOfStatement && t.separator);
    if (!accepted) return SetCompileError(MsgSyntaxError);
  }
  Marker();
  // One token has already been read to classify the statement; the expression compiler needs it
  // again from its first character.
  t.pos = start;
  StatementValue v;
  bool written = false;
  if (!Ex().compileStatement(v, written)) return;
  if (written) return CloseWithSemicolon();
  if (v.comparison) return SetCompileError(MsgSyntaxError);
  // A statement that comes down to nothing or to a bare 0 has no effect, so no line is written for
  // it.
  if (v.text.empty() || v.text == "0") return;
  EmitLine(v.text);
  CloseWithSemicolon();
}

}  // namespace

StatementState& Statements() { return gStatements; }

// Called before the push, so the comparison is >=: with kMaxBlockNesting blocks open, the next one
// is refused.
void CheckBlockNesting() {
  if (static_cast<int>(gStatements.blocks.size()) >= kMaxBlockNesting)
    SetCompileErrorText(MsgNestingTooDeep, (std::to_string(kMaxBlockNesting) + " levels at most").c_str());
}

// Null until a handler is assigned through the reference; while it is null, lines inside a
// structure or interface take the ordinary path.
RegionLineHandler& StructureRegionLines() {
  static RegionLineHandler handler = nullptr;
  return handler;
}

ForEachNextHandler& ForEachNextResolver() {
  static ForEachNextHandler handler = nullptr;
  return handler;
}

// Fills or replaces a slot of an existing keyword; it cannot add one and returns false for a name
// the table does not have.
bool SetStatementHandler(std::string_view keyword, StatementHandler handler) {
  Keyword* k = FindKeyword(keyword);
  if (!k) return false;
  k->handler = handler;
  return true;
}

void SetDeclarationLineHandler(DeclarationLineHandler handler) { gRegionLine = handler; }

// The handlers live in the keyword table and not in gStatements, so replacing the state does not
// remove them. Line markers are set after that replacement, which would otherwise wipe them; a DLL
// starts without them even when the debugger is on.
void ResetStatements() {
  InstallDeclarationStatements();
  gStatements = StatementState{};
  gStatements.lineMarkers = gState.settings.DEBUGGER && !gState.settings.DLL;
  ResetDirectives();
  InstallMacroStatements();
  InstallModuleStatements();
}

// Reading the keyword also takes the token after it. A word is left for the expression to read,
// but a one-character token such as the parenthesis in If (a) is already behind the position, and
// without the step back the expression would start at a.
void StepBackBeforeExpression(TokenState& t) {
  if (t.kind == kTokenWord || t.kind == kTokenEndOfStatement) return;
  // A leading Not was read as the operator after the keyword: it belongs to the expression.
  if (t.kind == kTokenNot) {
    t.pos -= 3;
    return;
  }
  if (t.kind >= kTokenTo && t.kind <= kTokenOr) return;
  --t.pos;
}

void SkipStatementTokens(TokenState& t) {
  if (t.kind == kTokenEndOfStatement) return;
  // Skipped tokens raise no error and write nothing.
  const bool savedInactive = gState.error.inactiveBranch;
  gState.error.inactiveBranch = true;
  ++gState.noOutputCounter;
  // The opening quote was already taken as a token; stepping back lets the string be read as a
  // whole, so a colon inside it does not end the statement.
  if (t.kind == '"') --t.pos;
  const char* before = nullptr;
  // Also stops when a read does not move the position, which would otherwise loop forever.
  while (t.kind != kTokenEndOfStatement && t.pos != before) {
    before = t.pos;
    // A string right after "~" has escapes: its "\"" does not close it.
    t.escapeMode = t.kind == '~' && *t.pos == '"' ? 1 : 0;
    ReadSourceToken(t);
    t.escapeMode = 0;
  }
  --gState.noOutputCounter;
  gState.error.inactiveBranch = savedInactive;
}

// Returns 0 when nothing is open, else the error number. Blocks are looked at before With, and
// only the innermost one is reported.
int ReportMissingBlockEnd() {
  if (!gStatements.blocks.empty()) {
    const char* end = nullptr;
    switch (gStatements.blocks.back().kind) {
      case kBlockIf: case kBlockElse: end = "EndIf"; break;
      case kBlockWhile: end = "Wend"; break;
      case kBlockRepeat: end = "Until"; break;
      case kBlockSelect: case kBlockCase: case kBlockDefault: end = "EndSelect"; break;
      case kBlockFor: case kBlockForEach: end = "Next"; break;
    }
    if (end) SetCompileErrorText(MsgEndKeywordMissing, end);
    else SetCompileError(MsgUnfinishedCondition);
    return gState.error.number;
  }
  if (gStatements.withOpen) {
    SetCompileErrorText(MsgEndMissing, "With");
    return gState.error.number;
  }
  return 0;
}

void StatementParser::CompileStatement(SourceReader& reader) {
  if (CompileErrorIsSet()) return;
  TokenState& t = reader.token();
  gStatements.lineId = reader.CurrentLineId();
  const char* const before = t.pos;
  const char* p = before;
  while (IsBlank(*p)) ++p;
  // Lines of an open macro definition are recorded as they stand, before any expansion or keyword
  // lookup.
  if (MacroDefinitionOpen()) return RecordMacroLine(t, p);
  ExpandStatementMacros(t, p);
  if (CompileErrorIsSet()) return;
  // Expansion may have moved the reading position, so the start of the statement has to be found
  // again.
  if (t.pos != before) {
    p = t.pos;
    while (IsBlank(*p)) ++p;
  }
  // Only the reader knows that a raw region is open; most lines need not ask the directives.
  if (reader.rawJavaScript() && RawJavaScriptStatement(reader, p)) return;
  gStatements.statementStart = p;
  const unsigned char c = static_cast<unsigned char>(*p);
  const unsigned char folded = c | 0x20;
  // Refuses a first character that cannot begin a statement, such as a digit or an opening
  // parenthesis, before any token is read. Bytes from 0x80 up pass, so names may start with a
  // non-ASCII letter.
  if (!((folded >= 'a' && folded <= 'z') || c == '_' || c == '#' || c == '!' || c == '*' || c == ':' || c == ';' ||
        c == static_cast<unsigned char>(kMacroSeparator) || c == 0 || c >= 0x80)) {
    t.pos = p;
    SetCompileError(MsgSyntaxError);
    return;
  }
  if (c == '!') return InlineJavaScript(t, p);

  t.pos = p;
  // A keyword is followed by a word, not by an operator.
  ReadTokenBeforeWord(t);
  if (CompileErrorIsSet()) return;
  if (t.word.empty() && t.literalLength < 0 && t.kind == kTokenEndOfStatement) return;

  Keyword* k = t.literalLength < 0 ? FindKeyword(t.word) : nullptr;
  // In an inactive branch only the conditional directives are obeyed, since they keep track of
  // nesting and find the end. All other statements are just read past.
  if (gState.error.inactiveBranch && !IsCompilerDirective(k)) return SkipStatementTokens(t);

  Block* inner = Innermost();
  if (inner && inner->kind == kBlockSelect && !(k && k->allowedAfterSelect)) return SetCompileError(MsgSelectExpectsCase);

  const StatementRegions& regions = gStatements.regions;
  // Inside a structure or interface these keywords keep their meaning, as they close, nest or
  // conditionally compile the region. Any other line goes to the region handler, even if it starts
  // with a keyword such as Next or Data.
  auto blockLine = [k] {
    return k && (std::strncmp(k->name, "End", 3) == 0 || std::strncmp(k->name, "Compiler", 8) == 0 ||
                 std::strncmp(k->name, "Structure", 9) == 0 || std::strcmp(k->name, "Interface") == 0);
  };
  if ((regions.structure || regions.interfaceBlock) && StructureRegionLines() && !blockLine()) {
    StructureRegionLines()(reader);
  } else if (gRegionLine && (regions.enumeration || regions.import) &&
             gRegionLine(reader, k ? std::string_view(k->name) : std::string_view(), p)) {
  } else if (k) {
    if (k->handler) k->handler(reader);
    else NotSupported(k->name);
  } else if (!t.word.empty() && t.literalLength < 0 && t.kind == kTokenEndOfStatement && t.separator &&
             !t.macroSeparator && IsWordStart(c)) {
    LabelStatement(t);
    if (!CompileErrorIsSet() && t.kind != kTokenEndOfStatement) SetCompileError(MsgSyntaxError);
    return;
  } else if (t.word.empty() && t.kind == '#' && !gStatements.regions.enumeration) {
    // A constant definition writes no code, so markers are turned off and the scan depth is raised
    // around it. Both are restored whatever the outcome, as CompileOtherStatement reports errors
    // only through the error state.
    const bool markers = gStatements.lineMarkers;
    gStatements.lineMarkers = false;
    Ex().raiseScanDepth(1);
    CompileOtherStatement(t, p, false);
    Ex().raiseScanDepth(-1);
    gStatements.lineMarkers = markers;
  } else {
    CompileOtherStatement(t, p, !t.word.empty() && t.literalLength < 0);
  }
  // Each handler must leave the token at the end of the statement. This catches leftovers for
  // those that take no operand, such as Wend x.
  if (!CompileErrorIsSet() && t.kind != kTokenEndOfStatement) SetCompileError(MsgGarbageAtEndOfLine);
}

// ---- the compilation's source phases ------------------------------------------------------

namespace {
StatementParser gParser;

// The error of an unclosed block names the line where the block opened.
void PointAtLine(std::int32_t lineId) {
  if ((lineId >> 20) != 0) return;
  gState.line.currentLine = (lineId & 0xFFFFF) + 1;
  gState.line.continuationCount = 0;
  gState.line.includeFileLine = -1;
  gState.error.position = nullptr;
}
}  // namespace

bool ReadMainSource(const std::string& path) { return MainSourceReader().ReadMainSource(path); }

void ProcessMainSource() {
  const CompilerSettings& s = gState.settings;
  gStatements.lineMarkers = s.DEBUGGER && !s.DLL;
  SourceReader& reader = MainSourceReader();
  // Must be set before the reader runs, since the reader hands each statement to it.
  SetStatementCompiler(gParser);
  reader.ProcessMainSource(s.SOURCEALIAS ? std::string_view(*s.SOURCEALIAS) : std::string_view());
  Output().debuggerIncludes = reader.includeFiles();
}

// Reports one error at most: conditional directives first, then the innermost block, then With,
// then open regions, and the later checks only if none of these failed. Returns at once when the
// compilation already has an error.
void CheckUnclosedBlocks() {
  if (CompileErrorIsSet()) return;
  std::int32_t directiveOpened = -1;
  // An unclosed block names the line that opened it; a missing 'End...' of a region or of
  // With and HeaderSection names the last line.
  if (ReportUnclosedDirectives(directiveOpened)) {
    if (directiveOpened >= 0) PointAtLine(directiveOpened);
  } else if (!gStatements.blocks.empty()) {
    const std::int32_t opened = gStatements.blocks.back().lineId;
    if (ReportMissingBlockEnd()) PointAtLine(opened);
  } else if (ReportMissingBlockEnd()) {
  } else {
    const StatementRegions& r = gStatements.regions;
    // The order matters, as the first open region is the one named: an unfinished Structure inside
    // a Module is reported as the Structure.
    const std::pair<bool, const char*> regions[] = {
        {r.macro, "Macro"},         {r.structure, "Structure"}, {r.procedure, "Procedure"},
        {r.enumeration, "Enumeration"}, {r.interfaceBlock, "Interface"}, {r.import, "Import"},
        {r.declareModule, "DeclareModule"}, {r.module, "Module"}};
    for (const auto& [open, name] : regions) {
      if (!open) continue;
      SetCompileErrorText(MsgEndMissing, name);
      break;
    }
  }
  // A procedure used but never defined and a module only declared have no line of their own.
  if (!CompileErrorIsSet()) {
    CheckProceduresDefined();
    if (CompileErrorIsSet()) gState.line.currentLine = -1;
  }
  CheckLabelReferences();
  if (!CompileErrorIsSet() && ReportUnimplementedModules()) gState.line.currentLine = -1;
  ReportCompileResult();
}

void ResetSourceState() {
  // The line counters are the driver's, which has just set them; the reader's reset would
  // mark "no line".
  const LinePosition line = gState.line;
  const std::int32_t totalLines = gState.totalLines;
  MainSourceReader().Reset();
  gState.line = line;
  gState.totalLines = totalLines;
  ResetStatements();
}

void FillStatementHeadSections(HeadSections& sections) {
  // Combined with the value already there, so a Swap requested elsewhere is not lost.
  sections.usesSwap = sections.usesSwap || gStatements.usesSwap;
  FillDataHeadSections(sections);
}

}  // namespace tw::compiler
