/*
 * Compiles DataSection, Data, Read and Restore into one JavaScript array, tw_data, and a cursor
 * into it, tw_datapointer. Data statements append element text to the shared gData and count the
 * elements; a label stores the count reached at its definition, so it is an index into the array.
 * Read emits code that takes the element at the cursor and moves on, Restore emits an assignment
 * of a label's index. Restore may come before its label, so references are collected and resolved
 * by CheckLabelReferences, which has to run before FillDataHeadSections because it also gathers
 * the aliases written there.
 */
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "declarations.h"
#include "emit.h"
#include "expressions.h"
#include "messages.h"
#include "modules.h"
#include "numbers.h"
#include "output.h"
#include "procedures.h"
#include "source.h"
#include "statement_expressions.h"
#include "statements.h"
#include "symbols.h"
#include "types.h"
#include "variables.h"

namespace tw::compiler {

namespace {

// Labels live in the scope of their module ("" for the main program).
struct DataLabel {
  std::string name;
  // Index in tw_data of the first element after the label; a label behind the last element holds
  // the array's length.
  std::int64_t position = 0;
  std::string module;
  std::string procedure;  // "" outside procedures
};

// A Restore target kept until CheckLabelReferences, with the line and include position the
// statement had, so that a missing label is reported at the Restore itself.
struct LabelReference {
  std::string name;
  std::string module;
  std::string procedure;
  std::int32_t lineId = 0;
  std::int32_t includeLine = -1;
  std::string includeFile;
};

struct DataState {
  std::string items;  // the elements of tw_data, as written
  std::int64_t count = 0;
  bool headWritten = false;
  bool countAtLastStatement = false;
  std::vector<DataLabel> labels;
  std::vector<LabelReference> references;
  std::vector<std::string> aliases;  // "var ll_...=l_...;" for procedures reaching outer labels
};
DataState gData;

bool Failed() { return CompileErrorIsSet(); }

std::string CurrentModuleName() {
  const ModuleScope& m = Modules();
  return m.current < 0 ? std::string() : m.modules[static_cast<std::size_t>(m.current)].name;
}

std::string CurrentProcedureName() {
  const ProcedureInfo* p = CurrentProcedure();
  return p ? p->name : std::string();
}

// With the default empty procedure this finds outer labels only, so CheckLabelReferences asks
// twice to cover both kinds. The pointer goes into gData.labels and is valid only until a label is
// added.
DataLabel* FindLabel(const std::string& name, const std::string& module, const std::string& procedure = {}) {
  for (DataLabel& l : gData.labels)
    if (NamesEqual(l.name.c_str(), name.c_str()) && NamesEqual(l.module.c_str(), module.c_str()) &&
        NamesEqual(l.procedure.c_str(), procedure.c_str()))
      return &l;
  return nullptr;
}

std::string LowerText(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A procedure sees labels under its own names, so that its own labels can shadow outer ones.
std::string LabelName(const std::string& module, const std::string& procedure, const std::string& name) {
  // Label Levels in procedure Load of module Game becomes game$ll_load_levels; without a module
  // the game$ part is absent. The lower case makes spellings that differ only in case one
  // JavaScript name.
  if (procedure.empty()) return LabelJavaScriptName(module, name);
  return (module.empty() ? std::string() : LowerText(module) + "$") + "ll_" + LowerText(procedure) + "_" +
         LowerText(name);
}

// The optional ".type" after Data or Read; `dollar` for the $ forms. False without a type.
bool StatementType(TokenState& t, bool dollar, std::uint8_t& type) {
  if (dollar) {
    type = TypeString;
    return true;
  }
  // A dot after a blank is not a type suffix. Callers tell a missing type from a broken one by
  // Failed(), since both return false.
  if (t.kind != '.' || t.blankBefore) return false;
  ReadTypeSuffixBeforeWord(0, false);
  if (Failed()) return false;
  type = TypeSuffix().type;
  return true;
}

std::int32_t ModeOf(std::uint8_t type) {
  switch (type) {
    case TypeFloat: return ModeFloat;
    case TypeDouble: return ModeDouble;
    case TypeQuad: case TypeInteger: return ModeInteger64;
    default: return ModeInteger32;
  }
}

struct Range {
  std::int64_t low, high;
  MessageNumber error;
};

// The accepted range of an integer item by the Data type; false for 64-bit types.
bool RangeOf(std::uint8_t type, Range& r) {
  // The limits cover the signed and the unsigned reading of the width, so both -1 and 255 are
  // accepted as bytes.
  switch (type) {
    case TypeByte: r = {-128, 255, MsgByteOverflow}; return true;
    case TypeWord: r = {-32768, 65535, MsgWordOverflow}; return true;
    case TypeLong: r = {-2147483648LL, 4294967295LL, MsgLongOverflow}; return true;
    case TypeAsciiCharacter: r = {0, 255, MsgAsciiOverflow}; return true;
    case TypeCharacter: case TypeUnicodeCharacter: r = {0, 65535, MsgCharacterOverflow}; return true;
    case TypeString: r = {0, 255, MsgAsciiRange}; return true;
    default: return false;
  }
}

// One value of a Data statement into the data items.
bool DataValue(std::uint8_t type) {
  StatementValue v;
  if (!StatementExpressionCompiler().compile(kExprScanOnly | kExprKeepLiterals, ModeOf(type), v)) return false;
  const bool textType = type == TypeString || type == TypeAsciiCharacter || type == TypeUnicodeCharacter;
  if (v.literal) {
    if (!textType) {
      SetCompileError(MsgDataStringType);
      return false;
    }
    gData.items += "\"" + JsStringText(v.nullString ? std::string() : v.literalText) + "\"";
    return true;
  }
  if (v.kind != StatementValue::Constant) {
    SetCompileError(MsgSyntaxError);
    return false;
  }
  if (type == TypeFloat || type == TypeDouble) {
    const double d = v.IsFloatingPoint() ? v.real : static_cast<double>(v.integer);
    gData.items += FormatDoubleText(d);
    return true;
  }
  // A floating-point constant under an integer type is truncated first and the range test sees the
  // result: 255.9 arriving here passes as the byte 255.
  const std::int64_t value = v.IsFloatingPoint() ? SaturatedTruncate(v.real) : v.integer;
  Range r;
  if (!RangeOf(type, r)) {
    gData.items += std::to_string(value);
    return true;
  }
  if (value < r.low || value > r.high) {
    SetCompileError(r.error);
    return false;
  }
  // Only a long can change here: 4294967295 passes the range and is written as -1, while
  // 2147483647 stays. The narrower types fit 32 signed bits already.
  gData.items += std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
  return true;
}

void DataStatementOf(bool dollar) {
  if (!Statements().regions.dataSection) return SetCompileError(MsgDataOutsideDataSection);
  TokenState& t = CurrentToken();
  std::uint8_t type = 0;
  if (!StatementType(t, dollar, type)) {
    if (!Failed()) SetCompileError(MsgDataTypeMissing);
    return;
  }
  if (type == TypeStructure || type == TypeFixedString || type == TypeNone) return SetCompileError(MsgSyntaxError);
  if (t.kind == kTokenEndOfStatement) return SetCompileError(MsgSyntaxError);
  // Elements are parted inside a statement by the loop and between statements here: Data.b 1,2 and
  // then Data.b 3 give 1,2, a line break, then ,3, with count at 3. The count, not the text,
  // decides about the leading comma.
  if (gData.count > 0) gData.items += ",";
  gData.headWritten = true;
  StepBackBeforeExpression(t);
  for (;;) {
    if (!DataValue(type)) return;
    ++gData.count;
    if (t.kind != ',') break;
    gData.items += ",";
  }
  if (t.kind != kTokenEndOfStatement) return SetCompileError(MsgGarbageAtEndOfLine);
  gData.items += "\n";
}

void DataStatement(SourceReader&) { DataStatementOf(false); }
void DataStringStatement(SourceReader&) { DataStatementOf(true); }

void DataSectionStatement(SourceReader&) {
  if (CurrentToken().kind != kTokenEndOfStatement) return SetCompileError(MsgGarbageAtEndOfLine);
  // The region flag admits Data statements and the expression flag informs the expression
  // compiler; both change together, here and in EndDataSection.
  Statements().regions.dataSection = true;
  Expr().inDataSection = true;
}

void EndDataSectionStatement(SourceReader&) {
  if (CurrentToken().kind != kTokenEndOfStatement) return SetCompileError(MsgGarbageAtEndOfLine);
  if (!Statements().regions.dataSection) return SetCompileError(MsgEndDataSectionWithoutDataSection);
  Statements().regions.dataSection = false;
  Expr().inDataSection = false;
}

void ReadStatementOf(bool dollar) {
  TokenState& t = CurrentToken();
  std::uint8_t type = TypeInteger;
  if (!StatementType(t, dollar, type)) {
    if (Failed()) return;
    // Unlike Data, Read may omit its type; the current default type then decides the string check
    // and the conversion below.
    type = TypeSuffix().defaultType;
  }
  if (t.kind == kTokenEndOfStatement) return SetCompileError(MsgSyntaxError);
  EmitDebuggerLineMarker(Statements().lineId);
  StepBackBeforeExpression(t);
  StatementValue v;
  if (!StatementExpressionCompiler().compile(kExprFreeSlots, ModeUntyped, v)) return;
  const bool textRead = type == TypeString;
  if (v.kind == StatementValue::String && !v.literal && v.plainVariable) {
    if (!textRead) return SetCompileError(MsgReadNumberIntoString);
    EmitLine(v.text + "=tw_data[tw_datapointer++];");
    return;
  }
  if (v.kind != StatementValue::Variable || !v.plainVariable) return SetCompileError(MsgSyntaxError);
  const bool floatRead = type == TypeFloat || type == TypeDouble;
  // A float or double element may have a fraction, so storing it in an integer variable goes
  // through tarn_CastQuad. The pointer still advances once, since the cast wraps the single read.
  if (floatRead && !v.IsFloatingPoint()) {
    EmitLine(v.text + "=tarn_CastQuad(tw_data[tw_datapointer++]);");
  } else {
    EmitLine(v.text + "=tw_data[tw_datapointer++];");
  }
}

void ReadStatement(SourceReader&) { ReadStatementOf(false); }
void ReadStringStatement(SourceReader&) { ReadStatementOf(true); }

void RestoreStatement(SourceReader&) {
  TokenState& t = CurrentToken();
  if (t.kind != kTokenWord || !IsWordStart(static_cast<unsigned char>(*t.pos))) return SetCompileError(MsgSyntaxError);
  ReadTokenBeforeWord(t);
  if (Failed()) return;
  std::string module = CurrentModuleName();
  if (t.kind == kTokenModuleSeparator) {
    const ModuleRecord* m = FindModule(t.word);
    if (!m) return SetCompileErrorText(MsgModuleNotFound, t.word.c_str());
    module = m->name;
    ReadTokenBeforeWord(t);
    if (Failed()) return;
  }
  if (t.word.empty()) return SetCompileError(MsgSyntaxError);
  if (t.kind != kTokenEndOfStatement) return SetCompileError(MsgGarbageAtEndOfLine);
  EmitDebuggerLineMarker(Statements().lineId);
  // A prefixed label is always the module's outer one.
  const std::string procedure = module == CurrentModuleName() ? CurrentProcedureName() : std::string();
  // The label may be defined further down, so nothing is looked up yet: the line is emitted under
  // the name the current scope would use, and the reference is checked once all labels are known.
  gData.references.push_back({t.word, module, procedure, Statements().lineId, gState.line.includeFileLine,
                              gState.line.includeFileName});
  EmitLine("tw_datapointer=" + LabelName(module, procedure, t.word) + ";");
}

}  // namespace

void DefineDataLabel(const std::string& name) {
  const std::string module = CurrentModuleName();
  const std::string procedure = CurrentProcedureName();
  if (FindLabel(name, module, procedure)) return SetCompileError(MsgDuplicateLabel);
  gData.labels.push_back({name, gData.count, module, procedure});
}

bool DataLabelDefined(const std::string& name) {
  return FindLabel(name, CurrentModuleName(), CurrentProcedureName()) != nullptr;
}

void CheckLabelReferences() {
  if (CompileErrorIsSet()) return;
  for (const LabelReference& r : gData.references) {
    if (FindLabel(r.name, r.module, r.procedure)) continue;
    // The name exists only outside the procedure, yet Restore has already emitted the procedure's
    // name for it. An alias variable with the outer label's index makes that name valid; several
    // Restores of one label from one procedure need it once.
    if (!r.procedure.empty() && FindLabel(r.name, r.module)) {
      std::string alias = "var " + LabelName(r.module, r.procedure, r.name) + "=" + LabelJavaScriptName(r.module, r.name) + ";\n";
      if (std::find(gData.aliases.begin(), gData.aliases.end(), alias) == gData.aliases.end())
        gData.aliases.push_back(std::move(alias));
      continue;
    }
    // The report counts main-file lines from 1 here, as for an unclosed block.
    if ((r.lineId >> 20) == 0) gState.line.currentLine = (r.lineId & 0xFFFFF) + 1;
    gState.line.continuationCount = 0;
    gState.line.includeFileLine = r.includeLine;
    gState.line.includeFileName = r.includeFile;
    gState.error.position = nullptr;
    SetCompileErrorText(MsgLabelNotFound, r.name.c_str());
    return;
  }
}

void FillDataHeadSections(HeadSections& sections) {
  FillRuntimeItemSections(sections);
  // Without data and labels no tw_data variables are declared; the runtime items above are filled
  // in either way.
  if (!gData.headWritten && gData.labels.empty()) return;
  std::string out = "var tw_datapointer=0;\n";
  for (const DataLabel& l : gData.labels) {
    if (!l.procedure.empty()) out += "var ";
    out += LabelName(l.module, l.procedure, l.name) + "=" + std::to_string(l.position) + ";\n";
  }
  // Aliases read the outer labels' values when the script starts, so they have to follow the label
  // assignments.
  for (const std::string& alias : gData.aliases) out += alias;
  out += "var tw_data = [" + gData.items + "];\n";
  sections.dataDeclarations += out;
}

void ResetDataSections() { gData = DataState{}; }

void InstallDataStatements() {
  SetStatementHandler("DataSection", DataSectionStatement);
  SetStatementHandler("EndDataSection", EndDataSectionStatement);
  SetStatementHandler("Data", DataStatement);
  SetStatementHandler("Data$", DataStringStatement);
  SetStatementHandler("Read", ReadStatement);
  SetStatementHandler("Read$", ReadStringStatement);
  SetStatementHandler("Restore", RestoreStatement);
}

}  // namespace tw::compiler
