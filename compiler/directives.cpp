/*
 * Evaluates the conditional compiler directives and runs the raw JavaScript regions while the
 * source is being read. Both work through one counter, skipDepth; whether it is above zero is
 * copied to the inactive-branch mark that the lexer and the error call read. The If and Select
 * levels sit on stacks that remember how their branches went, and the closing directives take back
 * what their level added. A raw region raises the counter too, and RawJavaScriptStatement then
 * copies its lines to the output unchanged. ResetDirectives has to run before a compilation and
 * ReportUnclosedDirectives at its end.
 */
#include "directives.h"

#include <cstring>
#include <string>

#include "emit.h"
#include "messages.h"
#include "output.h"
#include "source.h"
#include "statement_expressions.h"
#include "statements.h"

namespace tw::compiler {

namespace {

DirectiveState gDirectives;

// The lexer and the error call read the skipped state from the inactive-branch mark.
void SyncSkip() { gState.error.inactiveBranch = gDirectives.skipDepth > 0; }
void RaiseSkip() {
  ++gDirectives.skipDepth;
  SyncSkip();
}
void LowerSkip() {
  if (gDirectives.skipDepth > 0) --gDirectives.skipDepth;
  SyncSkip();
}
void SetSkip(std::uint8_t depth) {
  gDirectives.skipDepth = depth;
  SyncSkip();
}

// Directive errors are reported also inside skipped regions.
void DirectiveError(MessageNumber n) { SetCompileErrorAlways(n); }
void DirectiveErrorText(MessageNumber n, const char* text) {
  // The error call is silent in an inactive branch, so the mark is lifted for the call and then
  // put back as it was.
  const bool inactive = gState.error.inactiveBranch;
  gState.error.inactiveBranch = false;
  SetCompileErrorText(n, text);
  gState.error.inactiveBranch = inactive;
}

// Inside a raw region its own level is no skipping: the directives there are evaluated.
bool Skipping() { return gDirectives.skipDepth > (gDirectives.rawMode ? gDirectives.rawSkipDepth : 0); }

bool NothingFollows(const TokenState& t) { return t.kind == kTokenEndOfStatement; }

// The directive expression: an integer constant, compiled with nothing written.
bool ConstantValue(TokenState& t, std::uint32_t flags, bool always, std::int64_t& value) {
  StepBackBeforeExpression(t);
  StatementExpressions& ex = StatementExpressionCompiler();
  StatementValue v;
  // In a raw region skipDepth is above zero although directives there are evaluated, so the mark
  // is set from Skipping() for the expression and put back by SyncSkip() at the end. The raised
  // scan depth has to be lowered again on success and failure alike.
  const bool muted = Skipping();
  gState.error.inactiveBranch = muted;
  ex.raiseScanDepth(1);
  const bool ok = ex.compile(flags, 0, v) && !CompileErrorIsSet();
  ex.raiseScanDepth(-1);
  const bool constant = ok && v.kind == StatementValue::Constant && !v.IsFloatingPoint();
  if (ok && !constant) {
    if (always) DirectiveError(MsgDirectiveConstantExpected);
    else SetCompileError(MsgDirectiveConstantExpected);
  }
  SyncSkip();
  value = v.integer;
  return constant;
}

constexpr std::uint32_t kIfFlags = 0x4C0;
constexpr std::uint32_t kSelectFlags = 0x0C0;

// CompilerIf expr
void CompilerIfStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  if (static_cast<int>(gDirectives.ifs.size()) + 1 >= kMaxDirectiveDepth) {
    SkipStatementTokens(t);
    if (!Skipping()) DirectiveErrorText(MsgNestedTooDeeply, "CompilerIf");
    return;
  }
  CompilerIfLevel level;
  level.lineId = Statements().lineId;
  // Inside a skipped branch the expression may not even be valid, so it is passed over; the level
  // is still pushed to pair with its own CompilerEndIf.
  if (Skipping()) {
    level.state = kIfInsideSkip;
    gDirectives.ifs.push_back(level);
    return SkipStatementTokens(t);
  }
  std::int64_t value = 0;
  gDirectives.ifs.push_back(level);
  if (!ConstantValue(t, kIfFlags, true, value)) return;
  if (value != 0) {
    gDirectives.ifs.back().state = kIfCompiling;
  } else {
    RaiseSkip();
  }
}

// CompilerElseIf expr
void CompilerElseIfStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  if (gDirectives.ifs.empty()) return DirectiveError(MsgCompilerElseWithoutIf);
  CompilerIfLevel& level = gDirectives.ifs.back();
  if (level.state == kIfInsideSkip) return SkipStatementTokens(t);
  if (NothingFollows(t)) return DirectiveError(MsgSyntaxError);
  // After CompilerElse the branches would flip again.
  if (level.elseSeen) {
    SkipStatementTokens(t);
    return DirectiveErrorText(MsgCompilerDirectiveText, "'CompilerElseIf' can't be used after 'CompilerElse'.");
  }
  // One branch has already been taken, so the expression is not evaluated. Only the step away from
  // the compiled branch raises the depth: for conditions 0, 1, 1 the depth after the three
  // directives is 1, 0, 1, and a further CompilerElseIf keeps it at 1.
  if (level.state == kIfCompiling || level.state == kIfTakenBefore) {
    if (level.state == kIfCompiling) RaiseSkip();
    level.state = kIfTakenBefore;
    return SkipStatementTokens(t);
  }
  // The earlier conditions were all false. Their skip is removed first, because the new expression
  // has to be evaluated as active code; a zero result puts it back.
  LowerSkip();
  std::int64_t value = 0;
  if (!ConstantValue(t, kIfFlags, true, value)) return;
  if (value != 0) level.state = kIfCompiling;
  else RaiseSkip();
}

void CompilerElseStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  if (gDirectives.ifs.empty()) return DirectiveError(MsgCompilerElseWithoutIf);
  CompilerIfLevel& level = gDirectives.ifs.back();
  if (level.state == kIfInsideSkip) return SkipStatementTokens(t);
  if (!NothingFollows(t)) return DirectiveError(MsgSyntaxError);
  if (level.elseSeen) return DirectiveErrorText(MsgCompilerDirectiveText, "'CompilerElse' can't be used twice in one 'CompilerIf'.");
  level.elseSeen = true;
  // A level in kIfSkipping or kIfTakenBefore holds one step of skipDepth, one in kIfCompiling or
  // kIfInsideSkip none. In the kIfTakenBefore case the step is already there, so only the state
  // changes, and CompilerEndIf takes the step back.
  switch (level.state) {
    case kIfSkipping: LowerSkip(); level.state = kIfCompiling; break;
    case kIfCompiling: RaiseSkip(); level.state = kIfSkipping; break;
    case kIfTakenBefore: level.state = kIfSkipping; break;
  }
}

void CompilerEndIfStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  if (gDirectives.ifs.empty()) return DirectiveError(MsgCompilerEndIfWithoutIf);
  const std::uint8_t state = gDirectives.ifs.back().state;
  if (state == kIfInsideSkip) {
    SkipStatementTokens(t);
  } else {
    if (!NothingFollows(t)) return DirectiveError(MsgSyntaxError);
    if (state == kIfSkipping || state == kIfTakenBefore) LowerSkip();
  }
  gDirectives.ifs.pop_back();
}

// CompilerSelect expr
void CompilerSelectStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  if (static_cast<int>(gDirectives.selects.size()) + 1 >= kMaxDirectiveDepth) {
    SkipStatementTokens(t);
    if (!Skipping()) DirectiveErrorText(MsgNestedTooDeeply, "CompilerSelect");
    return;
  }
  CompilerSelectLevel level;
  // The depth outside the select is the base: each case sets the depth from it instead of counting
  // up and down, whatever the case before left.
  level.skipDepth = gDirectives.skipDepth;
  level.lineId = Statements().lineId;
  gDirectives.selects.push_back(level);
  // Met while skipping: every branch stays skipped, nothing is evaluated.
  if (Skipping()) return SkipStatementTokens(t);
  std::int64_t value = 0;
  if (!ConstantValue(t, kSelectFlags, false, value)) return;
  gDirectives.selects.back().value = value;
}

// CompilerCase expr
void CompilerCaseStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  if (gDirectives.selects.empty()) return DirectiveError(MsgCompilerCaseWithoutSelect);
  CompilerSelectLevel& level = gDirectives.selects.back();
  // Back to the base first, so the expression is evaluated as active code even after a skipped
  // case. With a select value of 2, cases 1, 2 and 2 give depths 1, 0 and 1 over a base of 0:
  // matched lets only the first equal case through.
  SetSkip(level.skipDepth);
  if (Skipping()) return SkipStatementTokens(t);
  std::int64_t value = 0;
  if (!ConstantValue(t, kSelectFlags, false, value)) return;
  if (value == level.value && !level.matched) level.matched = true;
  else RaiseSkip();
}

void CompilerDefaultStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  if (gDirectives.selects.empty()) return DirectiveError(MsgCompilerDefaultWithoutSelect);
  if (!NothingFollows(t)) return DirectiveError(MsgSyntaxError);
  const CompilerSelectLevel& level = gDirectives.selects.back();
  // Skipped by one step when a case above has matched, otherwise compiled at the base depth.
  SetSkip(static_cast<std::uint8_t>(level.skipDepth + (level.matched ? 1 : 0)));
}

void CompilerEndSelectStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  if (gDirectives.selects.empty()) return DirectiveError(MsgCompilerEndSelectWithoutSelect);
  if (!NothingFollows(t)) return DirectiveError(MsgSyntaxError);
  SetSkip(gDirectives.selects.back().skipDepth);
  gDirectives.selects.pop_back();
}

// CompilerError "text"
void CompilerErrorStatement(SourceReader& reader) {
  std::string text;
  if (!reader.ParseLiteralStringArgument("CompilerError", text)) return;
  if (CompileErrorIsSet()) return;
  SetCompileErrorText(MsgCompilerDirectiveText, text.c_str());
  // The user's own error: no expanded macro text is listed for it.
  if (gState.error.number == MsgCompilerDirectiveText) gState.error.userError = true;
}

// CompilerWarning "text"
void CompilerWarningStatement(SourceReader& reader) {
  std::string text;
  if (!reader.ParseLiteralStringArgument("CompilerWarning", text)) return;
  ReportCompileWarning(MsgCompilerDirectiveText, text.c_str());
}

void SetInlineConstant(bool on) {
  StatementExpressions& ex = StatementExpressionCompiler();
  // The setter is optional; without it the constant is left alone. Inside a raw region the
  // constant is 1, so conditional directives there can test for it.
  if (ex.setConstantInteger) ex.setConstantInteger("QV_Compiler_InlineJavaScript", on ? 1 : 0);
}

void OpenRawRegion(SourceReader& reader) {
  gDirectives.rawMode = true;
  RaiseSkip();
  // Taken after the raise, so the region's own step counts as no skipping: opened at depth 0, both
  // are 1, and a false CompilerIf inside makes the depth 2, which Skipping() reports.
  gDirectives.rawSkipDepth = gDirectives.skipDepth;
  reader.SetRawJavaScript(true);
  SetInlineConstant(true);
}

void CloseRawRegion(SourceReader& reader) {
  LowerSkip();
  gDirectives.rawMode = false;
  reader.SetRawJavaScript(false);
  SetInlineConstant(false);
}

void HeaderSectionStatement(SourceReader& reader) {
  if (gDirectives.rawMode) return SetCompileError(MsgSyntaxError);
  // From here output goes to the page buffer until EndHeaderSection pops it. The section flag is
  // set only after the push succeeded, so the pop there has its partner.
  if (!PushOutputBuffer(Output().page)) return SetCompileError(MsgSyntaxError);
  gDirectives.headerSection = true;
  OpenRawRegion(reader);
}

void EndHeaderSectionStatement(SourceReader& reader) {
  if (!gDirectives.headerSection) return SetCompileError(MsgEndHeaderSectionWithoutHeader);
  PopOutputBuffer();
  gDirectives.headerSection = false;
  CloseRawRegion(reader);
}

void EnableJSStatement(SourceReader& reader) {
  if (gDirectives.rawMode) return SetCompileError(MsgSyntaxError);
  // The marker comes before the region opens, since the raised skip depth turns normal output off.
  EmitDebuggerLineMarker(Statements().lineId);
  OpenRawRegion(reader);
}

// The first word of a raw statement, compared without regard to case.
bool WordIs(const char* p, const char* word) {
  const std::size_t n = std::strlen(word);
  if (strncasecmp(p, word, n) != 0) return false;
  // The next character must end the word, so CompilerElseIf is not taken for CompilerElse. The
  // read stays inside the string because the first n characters matched.
  return !IsWordCharacter(static_cast<unsigned char>(p[n]));
}

bool IsConditionalWord(const char* p) {
  static const char* const kWords[] = {"CompilerIf",   "CompilerElseIf", "CompilerElse",
                                       "CompilerEndIf", "CompilerSelect", "CompilerCase",
                                       "CompilerDefault", "CompilerEndSelect"};
  for (const char* w : kWords)
    if (WordIs(p, w)) return true;
  return false;
}

void EndRawStatement(TokenState& t, const char* end) {
  t.separator = 0;
  t.macroSeparator = 0;
  // The separator is stepped over and noted in both flags, so reading goes on behind it; at the
  // terminating zero the position stays.
  if (*end == kMacroSeparator) {
    t.separator = 1;
    t.macroSeparator = 1;
    ++end;
  }
  t.pos = end;
  t.kind = kTokenEndOfStatement;
}

}  // namespace

DirectiveState& Directives() { return gDirectives; }

void ResetDirectives() {
  gDirectives = DirectiveState{};
  SyncSkip();
  static const std::pair<const char*, StatementHandler> kHandlers[] = {
      {"CompilerIf", CompilerIfStatement},
      {"CompilerElseIf", CompilerElseIfStatement},
      {"CompilerElse", CompilerElseStatement},
      {"CompilerEndIf", CompilerEndIfStatement},
      {"CompilerSelect", CompilerSelectStatement},
      {"CompilerCase", CompilerCaseStatement},
      {"CompilerDefault", CompilerDefaultStatement},
      {"CompilerEndSelect", CompilerEndSelectStatement},
      {"CompilerError", CompilerErrorStatement},
      {"CompilerWarning", CompilerWarningStatement},
      {"HeaderSection", HeaderSectionStatement},
      {"EndHeaderSection", EndHeaderSectionStatement},
      {"EnableJS", EnableJSStatement},
  };
  for (const auto& [keyword, handler] : kHandlers) SetStatementHandler(keyword, handler);
}

bool RawJavaScriptStatement(SourceReader& reader, const char* start) {
  // True means the statement was dealt with here, also when it ended in an error; false leaves it
  // to the normal statement handling.
  if (!gDirectives.rawMode) return false;
  if (IsConditionalWord(start)) return false;
  // A false branch inside the region is skipped like any other.
  if (gDirectives.skipDepth != gDirectives.rawSkipDepth) return false;
  TokenState& t = reader.token();
  const char* end = start;
  while (*end != 0 && *end != kMacroSeparator) ++end;
  if (WordIs(start, "DisableJS") || WordIs(start, "EndHeaderSection")) {
    const bool header = WordIs(start, "EndHeaderSection");
    t.pos = start;
    ReadSourceToken(t);
    if (t.kind != kTokenEndOfStatement) {
      SetCompileError(MsgSyntaxError);
      return true;
    }
    // Each region ends by its own word: DisableJS in a header section is an error here, and
    // EndHeaderSection in an EnableJS region is one in the called handler.
    if (header) EndHeaderSectionStatement(reader);
    else if (gDirectives.headerSection) SetCompileError(MsgSyntaxError);
    else CloseRawRegion(reader);
    return true;
  }
  // Copied as written: the output is on again for the line itself.
  const bool inactive = gState.error.inactiveBranch;
  gState.error.inactiveBranch = false;
  EmitLine(std::string_view(start, static_cast<std::size_t>(end - start)));
  gState.error.inactiveBranch = inactive;
  EndRawStatement(t, end);
  return true;
}

int ReportUnclosedDirectives(std::int32_t& openedAt) {
  openedAt = -1;
  // The skip is cleared first, since an unclosed false branch would otherwise silence the very
  // error about it. openedAt stays -1 for an earlier error and for a HeaderSection; for an If or
  // Select it is the line id of the innermost open level.
  SetSkip(0);
  if (CompileErrorIsSet()) return gState.error.number;
  if (!gDirectives.ifs.empty()) {
    SetCompileError(MsgCompilerIfWithoutEndIf);
    openedAt = gDirectives.ifs.back().lineId;
  } else if (!gDirectives.selects.empty()) {
    SetCompileError(MsgCompilerSelectWithoutEndSelect);
    openedAt = gDirectives.selects.back().lineId;
  }
  // The page head would take the rest of the output.
  else if (gDirectives.headerSection) SetCompileErrorText(MsgEndMissing, "HeaderSection");
  return gState.error.number;
}

}  // namespace tw::compiler
