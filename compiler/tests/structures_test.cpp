// Structures, interfaces, arrays, lists and maps end to end: sources compiled by the staged
// compiler and run by the Node.js runner; byte layouts; the constructor functions; the
// JavaScript of element accesses and ForEach; the declaration errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "program_fixture.h"

namespace tw::compiler {
namespace {

// The trailing slash is part of the constant because file names are appended to it directly, as in
// kFixtures + "nested.tw". TW_TESTDATA_DIR must be a macro that a std::string can be built from.
// The golden test reads this directory and, when asked to regenerate, writes to it as well.
const std::string kFixtures = std::string(TW_TESTDATA_DIR) + "/compiler/types/";

using programs::Compiled;
using programs::Lines;

// Base fixture of all the suites below. It narrows the scratch compiler to one switch and adds a
// step that compiles and then runs. The helpers are protected rather than private because gtest
// turns a test body into a class derived from the fixture, and the body calls them from there.
class TypesProgram : public programs::ScratchProgram {
 protected:
  // This overload hides the base class's Compile, so a test chooses only whether the debugger is
  // on. The default is on, which the suites that print with Debug or expect errors rely on. Tests
  // that compare JavaScript pass false, since the switch changes the text: reading l() gives
  // t_l.current._l without it and a call to tarn.debug.CheckListCurrentElement with it.
  Compiled Compile(const std::string& source, bool debugger = true) {
    // The call has to be qualified, because the plain name would find this method again and a
    // vector does not convert to bool. Both arms spell out the vector type since a conditional
    // expression can't take bare braces as an operand.
    return ScratchProgram::Compile(source, debugger ? std::vector<std::string>{"/DEBUGGER"} : std::vector<std::string>{});
  }

  // Compiles with the debugger on and returns the lines that the runner gives back, in order, for
  // the caller to compare with a literal vector. A failed compile marks the test as failed here
  // and returns the compiler's messages in place of output, so the caller's comparison also shows
  // why there was none.
  std::vector<std::string> Run(const std::string& source) {
    Compiled c = Compile(source);
    // EXPECT is needed here because the ASSERT macros return without a value, which doesn't
    // compile in a function that returns a vector. The early return on the next line does the
    // stopping instead.
    EXPECT_EQ(c.exitCode, 0) << c.messages;
    // Empty JavaScript is caught even when the exit code is zero: the runner is not started, and
    // the caller compares its expected lines with the messages.
    if (c.exitCode != 0 || c.javaScript.empty()) return {c.messages};
    return RunJavaScript(c.javaScript);
  }
};

// ---- programs that run -------------------------------------------------------------------

using programs::RunCase;

// WithParamInterface supplies only GetParam() and is no test fixture by itself, so it is combined
// with TypesProgram, which brings in gtest's Test class. The other parameterized suites below are
// built the same way, each with its own case type or table.
class TypesRunTest : public TypesProgram, public ::testing::WithParamInterface<RunCase> {};

TEST_P(TypesRunTest, PrintsTheExpectedDebugLines) {
  // The source is streamed into the failure message because the cases are one-line C++ literals;
  // printed, it shows as the program with real line breaks.
  EXPECT_EQ(Run(GetParam().source), GetParam().expected) << GetParam().source;
}

// Each entry holds a test name, a program and its Debug lines. Lines starting with "!" put
// JavaScript straight into the output; the interface cases use them to build an object whose _vt
// table holds the methods, each taking the object first. Expected values follow from the sources:
// ListOfStructures sums 1*2 + 2*4 + 3*6 = 28, and StaticListsAndMapsAcrossCalls gets 202 from two
// keys times 100 plus a count of 2. Whole(2.5) giving 2 and Whole(3.5) giving 4 fix rounding of
// halves to the even number.
const RunCase kRunCases[] = {
    // The copy is deep: changing the source afterwards leaves the copy alone.
    {"NestedStructureCopy",
     "Structure Point\n  x.l\n  y.l\nEndStructure\nStructure Segment\n  a.Point\n  b.Point\n  name.s\n"
     "  tags.w[3]\nEndStructure\nDefine s.Segment, t.Segment\ns\\a\\x = 3\ns\\b\\y = 7\ns\\name = \"first\"\n"
     "s\\tags[2] = 9\nt = s\ns\\a\\x = 100\ns\\tags[2] = 0\ns\\name = \"changed\"\n"
     "Debug t\\a\\x\nDebug t\\b\\y\nDebug t\\name\nDebug t\\tags[2]\nDebug s\\a\\x\n",
     {"3", "7", "first", "9", "100"}},
    // ReDim keeps the elements inside the new size and builds the new ones.
    {"ArrayOfStructuresWithReDim",
     "Structure Item\n  id.l\n  label.s\nEndStructure\nDim items.Item(2)\nFor i = 0 To 2\n"
     "  items(i)\\id = i * 10\n  items(i)\\label = \"n\" + Str(i)\nNext\nReDim items(4)\nitems(4)\\id = 44\n"
     "Debug ArraySize(items())\nDebug items(1)\\id\nDebug items(2)\\label\nDebug items(3)\\id\nDebug items(4)\\id\n",
     {"4", "10", "n2", "0", "44"}},
    {"ArraysOfNativeTypes",
     "Dim grid.l(2, 3)\ngrid(2, 3) = 23\ngrid(1, 0) = 10\nDim names$(1)\nnames$(1) = \"b\"\n"
     "Debug grid(2, 3) + grid(1, 0)\nDebug \"[\" + names$(0) + names$(1) + \"]\"\nDebug ArraySize(grid(), 2)\n",
     {"33", "[b]", "3"}},
    {"ListFilledAndWalked",
     "NewList values.l()\nFor i = 1 To 4\n  AddElement(values())\n  values() = i * i\nNext\ntotal = 0\n"
     "ForEach values()\n  total + values()\nNext\nDebug total\nDebug ListSize(values())\n",
     {"30", "4"}},
    {"MapFilledAndWalked",
     "NewMap ages.l()\nages(\"ann\") = 31\nages(\"bob\") = 42\nages(\"ann\") + 1\n"
     "ForEach ages()\n  Debug MapKey(ages()) + \"=\" + Str(ages())\nNext\nDebug MapSize(ages())\n",
     {"ann=32", "bob=42", "2"}},
    {"ListOfStructures",
     "Structure Point\n  x.l\n  y.l\nEndStructure\nNewList pts.Point()\nFor i = 1 To 3\n  AddElement(pts())\n"
     "  pts()\\x = i\n  pts()\\y = i * 2\nNext\nsum = 0\nForEach pts()\n  sum + pts()\\x * pts()\\y\nNext pts()\n"
     "Debug sum\n",
     {"28"}},
    // Fields that are lists, maps and arrays live in each object and are copied with it.
    {"ContainerFields",
     "Structure Bag\n  List items.s()\n  Map counts.l()\n  Array cells.w(3)\nEndStructure\nDefine b.Bag, c.Bag\n"
     "AddElement(b\\items())\nb\\items() = \"pen\"\nb\\counts(\"pen\") = 2\nb\\cells(3) = 7\nc = b\n"
     "b\\items() = \"cup\"\nb\\cells(3) = 0\nForEach c\\items()\n  Debug c\\items()\nNext\n"
     "Debug c\\counts(\"pen\")\nDebug c\\cells(3)\nForEach b\\items()\n  Debug b\\items()\nNext\n",
     {"pen", "2", "7", "cup"}},
    {"InterfaceCall",
     "Interface Calculator\n  Add(a, b)\n  Scale.d(f.d)\n  Name.s()\nEndInterface\nDefine calc.Calculator\n"
     "! v_calc = {_vt: {_Add: function (o, a, b) { return a + b; }, _Scale: function (o, f) { return f * 2.5; },"
     " _Name: function (o) { return 'calc'; }}};\n"
     "Debug calc\\Add(2, 3)\nDebug calc\\Scale(2)\nDebug calc\\Name() + \"!\"\n",
     {"5", "5", "calc!"}},
    // Omitted arguments take the declared defaults; each argument is compiled for its parameter.
    {"InterfaceDefaultsAndArgumentTypes",
     "Interface Calc\n  Add(a, b = 10)\n  Scale.d(f.d, g.d = 0.5)\n  Join.s(a$, b$ = \"-\")\n  Whole(v.l)\n"
     "EndInterface\nDefine c.Calc\n"
     "! v_c = {_vt: {_Add: function (o, a, b) { return a + b; }, _Scale: function (o, f, g) { return f * g; },"
     " _Join: function (o, a, b) { return a + b + a; }, _Whole: function (o, v) { return v; }}};\n"
     "Debug c\\Add(2)\nDebug c\\Add(2, 3)\nDebug c\\Scale(3)\nDebug c\\Join(\"x\")\nDebug c\\Join(\"x\", \"+\")\n"
     "Debug c\\Whole(2.5)\nDebug c\\Whole(3.5)\n",
     {"12", "5", "1.5", "x-x", "x+x", "2", "4"}},
    // "@object\\Method()" is the method's own function.
    {"MethodAddress",
     "Interface Calc\n  Add(a, b)\nEndInterface\nDefine c.Calc\n"
     "! v_c = {_vt: {_Add: function (o, a, b) { return a + b; }}};\nf = @c\\Add()\n"
     "! tarn.debug.Print(v_f(0, 4, 5));\nDebug c\\Add(1, 2)\n",
     {"9", "3"}},
    // A prototype field is called like the procedure it holds, defaults included.
    {"PrototypeFieldCall",
     "Prototype.i PAdd(a, b = 1)\nProcedure.i Plus(a, b = 1)\n  ProcedureReturn a + b\nEndProcedure\n"
     "Structure Holder\n  fn.PAdd\nEndStructure\nDefine h.Holder\nh\\fn = @Plus()\n"
     "Debug h\\fn(4, 5)\nDebug h\\fn(4) * 2\n",
     {"9", "10"}},
    {"ProcedureLocals",
     "Structure Point\n  x.l\n  y.l\nEndStructure\nProcedure.l Area(w, h)\n  Protected p.Point\n"
     "  Dim cells.l(w)\n  p\\x = w\n  p\\y = h\n  cells(w) = p\\x * p\\y\n  ProcedureReturn cells(w)\nEndProcedure\n"
     "Debug Area(3, 4)\nDebug Area(5, 6)\n",
     {"12", "30"}},
    // A static array keeps its elements between calls; a protected one shadows the main one.
    {"ScopedArraysAndLists",
     "Global Dim g(3)\ng(2) = 5\nDim d(2)\nd(1) = 4\nProcedure Count()\n  Static Dim calls(1)\n  calls(1) + 1\n"
     "  ProcedureReturn calls(1)\nEndProcedure\nProcedure Shadow()\n  Protected Dim d(2)\n  d(1) = 9\n"
     "  ProcedureReturn d(1) + g(2)\nEndProcedure\nProcedure Fill()\n  Global NewMap names.s()\n  names(\"k\") = \"v\"\n"
     "EndProcedure\nCount()\nCount()\nDebug Count()\nDebug Shadow()\nDebug d(1)\nFill()\nDebug names(\"k\")\n",
     {"3", "14", "4", "v"}},
    // Interface values are object references held as integers: in variables, parameters
    // without '*', arrays, lists, maps and structure fields; a method call may stand alone.
    {"InterfaceValuesEverywhere",
     "Interface Shape\n  Area()\n  Grow(n)\nEndInterface\nStructure Holder\n  s.Shape\n  List all.Shape()\n"
     "  Map byName.Shape()\nEndStructure\nDefine o.Shape, p.Shape\n"
     "! v_o = {w: 3, _vt: {_Area: function (me) { return me.w * 2; }, _Grow: function (me, n) { me.w += n; }}};\n! v_p = {w: 5, _vt: {_Area: function (me) { return me.w * 2; }, _Grow: function (me, n) { me.w += n; }}};\n"
     "o\\Grow(1)\nDebug o\\Area()\nq.Shape = o\nq\\Grow(1)\nDebug o\\Area()\n"
     "Procedure.i AreaOf(x.Shape)\n  x\\Grow(0)\n  ProcedureReturn x\\Area()\nEndProcedure\nDebug AreaOf(p)\n"
     "Dim slots.Shape(1)\nslots(0) = o\nslots(1) = p\nslots(1)\\Grow(1)\nDebug slots(0)\\Area() + slots(1)\\Area()\n"
     "NewList shapes.Shape()\nAddElement(shapes()) : shapes() = o\nAddElement(shapes()) : shapes() = p\n"
     "shapes()\\Grow(1)\nForEach shapes()\n  Debug shapes()\\Area()\nNext\n"
     "NewMap named.Shape()\nnamed(\"p\") = p\nDebug named(\"p\")\\Area()\nDebug AreaOf(named(\"p\"))\n"
     "Define h.Holder\nh\\s = o\nh\\s\\Grow(1)\nDebug h\\s\\Area()\nAddElement(h\\all()) : h\\all() = p\n"
     "Debug h\\all()\\Area()\nh\\byName(\"o\") = o\nDebug h\\byName(\"o\")\\Area()\nDebug Bool(slots(0) = o)\n",
     {"8", "10", "10", "22", "10", "14", "14", "14", "12", "14", "12", "1"}},
    // A Static list or map is made once: it keeps its elements between calls, and two
    // procedures with a Static list of one name have a list each.
    {"StaticListsAndMapsAcrossCalls",
     "Procedure.i Count()\n  Static NewList seen.i()\n  AddElement(seen())\n  seen() = ListSize(seen())\n"
     "  ProcedureReturn ListSize(seen())\nEndProcedure\n"
     "Procedure.i Other()\n  Static NewList seen.i()\n  AddElement(seen())\n  ProcedureReturn ListSize(seen()) * 10\nEndProcedure\n"
     "Procedure.i Keys(k$)\n  Static NewMap bag.i()\n  bag(k$) + 1\n  ProcedureReturn MapSize(bag()) * 100 + bag(k$)\nEndProcedure\n"
     "Procedure Sum()\n  Static NewList seen.i()\n  t = 0\n  ForEach seen()\n    t + seen()\n  Next\n  AddElement(seen())\n"
     "  seen() = 5\n  ProcedureReturn t\nEndProcedure\n"
     "Debug Count()\nDebug Count()\nDebug Other()\nDebug Count()\nDebug Other()\n"
     "Debug Keys(\"a\")\nDebug Keys(\"b\")\nDebug Keys(\"a\")\nSum()\nSum()\nDebug Sum()\n",
     {"1", "2", "10", "3", "20", "101", "201", "202", "10"}},
    {"CompileTimeFunctions",
     "Structure Point\n  x.l\n  y.l\nEndStructure\nInterface Shape\n  A()\n  B()\n  C()\nEndInterface\n"
     "Define p.Point, s$, f.f\n#Known = 1\nDebug TypeOf(s$)\nDebug TypeOf(Point)\nDebug TypeOf(Shape)\n"
     "Debug TypeOf(p\\y)\nDebug TypeOf(f)\nDebug SizeOf(p)\nDebug SizeOf(Shape)\nDebug OffsetOf(Shape\\C())\n"
     "Debug Defined(Known, 50)\nDebug Defined(Unknown, 50)\nDebug Defined(Point, 7)\nDebug Defined(Shape, 7)\n"
     "Debug Defined(Shape, 52)\nDebug Bool(5)\nx = 3\nDebug Bool(x > 2) + Bool(x > 5)\nDebug Subsystem(\"none\")\n",
     {"8", "7", "52", "5", "9", "8", "24", "16", "1", "0", "1", "0", "1", "1", "1", "0"}},
    {"CompileTimeFunctionsWithModulePrefix",
     "DeclareModule M\nStructure PS\n  a.w\nEndStructure\nGlobal v.d, *p.PS\n#K = 2\nEndDeclareModule\nModule M\nEndModule\n"
     "Debug TypeOf(M::v)\nDebug TypeOf(M::PS)\nDebug TypeOf(M::PS\\a)\nDebug Defined(M::v, 51)\n"
     "Debug Defined(M::p, 51)\nDebug Defined(M::*p, 51)\nDebug Defined(M::PS, 7)\nDebug Defined(M::K, 50)\n"
     "#Kind = 50\nDebug Defined(M::PS, 50)\nDebug Defined(M::K, #Kind)\n",
     {"12", "7", "3", "1", "0", "1", "1", "1", "0", "1"}},
    // A pointer field may name a module structure that the module declares after it.
    {"PointerToLaterModuleStructure",
     "DeclareModule M\n  Structure Node\n    v.l\n    *link.M::Later\n  EndStructure\n  Structure Later\n"
     "    w.l\n  EndStructure\nEndDeclareModule\nModule M\nEndModule\nDefine n.M::Node, t.M::Later\nt\\w = 7\n"
     "n\\link = @t\nDebug n\\link\\w\nDebug SizeOf(M::Node)\n",
     {"7", "12"}},
    // Structured elements reach the procedure as the caller's own objects.
    {"StructuredContainerParameters",
     "Structure Point\n  x.l\n  y.l\nEndStructure\n"
     "Procedure.l Move(Array pts.Point(1), List path.Point())\n  pts(1)\\x + 5\n"
     "  AddElement(path())\n  path()\\y = pts(1)\\x * 2\n  ProcedureReturn ArraySize(pts())\nEndProcedure\n"
     "Dim p.Point(2)\np(1)\\x = 1\nNewList trail.Point()\nDebug Move(p(), trail())\nDebug p(1)\\x\n"
     "FirstElement(trail())\nDebug trail()\\y\n",
     {"2", "6", "12"}},
};

// The lambda makes the case name the suffix of the test name, as in
// Types/TypesRunTest.PrintsTheExpectedDebugLines/InterfaceCall, so one case can be picked with a
// filter. gtest requires such names to be unique within the suite, not empty, and made of letters,
// digits or underscores; a new entry must keep to that.
INSTANTIATE_TEST_SUITE_P(Types, TypesRunTest, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- list and map fields reached from every kind of operand ---------------------------------

struct ContainerFieldCase {
  // Becomes the suffix of the test name, so it follows gtest's naming rules and says which kind of
  // operand is tried.
  const char* name;
  // It is pasted into the program as source text, so it must be valid in front of a backslash and
  // refer to something that the test's common declarations create.
  const char* operand;  // the structured operand that holds the fields
};

// The same commands run against a variable, a pointer and three kinds of container element. If one
// case fails alone, the fault lies in how that operand is reached rather than in the list or map
// command.
class ContainerFieldTest : public TypesProgram, public ::testing::WithParamInterface<ContainerFieldCase> {};

// Commands that take a whole list or map, and ForEach, over a field of the operand.
TEST_P(ContainerFieldTest, CommandsAndForEachReachTheField) {
  // A P before a backslash is a placeholder for the operand. The body fills both fields, then
  // reads them through size functions, through a reset followed by a step to the first element,
  // and through ForEach. The reset has to come before the step: AddElement leaves the last element
  // current, so without it "b" would not be followed by "a".
  std::string body =
      "AddElement(P\\members()) : P\\members() = \"a\"\nAddElement(P\\members()) : P\\members() = \"b\"\n"
      "P\\stock(\"x\") = 1 : P\\stock(\"y\") = 2\n"
      "Debug ListSize(P\\members())\nDebug MapSize(P\\stock())\n"
      "ResetList(P\\members())\nNextElement(P\\members())\nDebug P\\members()\n"
      "ResetMap(P\\stock())\nNextMapElement(P\\stock())\nDebug MapKey(P\\stock())\n"
      "s$ = \"\"\nForEach P\\members()\n  s$ + P\\members()\nNext\nDebug s$\n"
      "n = 0\nForEach P\\stock()\n  n + P\\stock()\nNext\nDebug n\n";
  // Replaces the placeholders in place, from left to right. The search resumes at at + 1, so each
  // pass has to leave the index on a character that is already dealt with.
  for (std::size_t at = body.find('P'); at != std::string::npos; at = body.find('P', at + 1)) {
    // The C++ literal "P\\" is two characters, the letter and one backslash. The check keeps a
    // capital P inside a command or variable name from being taken for the placeholder.
    if (body.compare(at, 2, "P\\") != 0) continue;
    body.replace(at, 1, GetParam().operand);
    // Moves to the last character of the inserted operand, so that the next search starts at the
    // backslash and never looks inside the text just inserted. For "arr(1)", six characters long,
    // the index advances by 5.
    at += std::string(GetParam().operand).size() - 1;
  }
  // All the operands are declared for each case, so the cases differ only in the body. The list
  // needs its AddElement so that teams() has a current element, and the assignment to byName("k")
  // creates that map element. The pointer goes to u and not to t, which keeps it apart from the
  // variable case.
  const std::string source =
      "Structure Team\n  List members.s()\n  Map stock.i()\nEndStructure\n"
      "Define t.Team, u.Team\n*p.Team = @u\nDim arr.Team(2)\nNewList teams.Team()\nAddElement(teams())\n"
      "NewMap byName.Team()\nbyName(\"k\")\\stock(\"x\") = 0\n" + body;
  // Two elements in each field give 2 and 2; the first element is "a" and the first key is "x", as
  // insertion order is kept; the joined strings give "ab" and the stock adds up to 1 + 2 = 3. In
  // the map element case the key "x" already exists with 0, so the body overwrites it and the map
  // size is still 2.
  EXPECT_EQ(Run(source), (std::vector<std::string>{"2", "2", "a", "x", "ab", "3"})) << source;
}

INSTANTIATE_TEST_SUITE_P(Types, ContainerFieldTest,
                         ::testing::Values(ContainerFieldCase{"Variable", "t"}, ContainerFieldCase{"Pointer", "*p"},
                                           ContainerFieldCase{"ArrayElement", "arr(1)"},
                                           ContainerFieldCase{"ListElement", "teams()"},
                                           ContainerFieldCase{"MapElement", "byName(\"k\")"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- fields typed by a prototype, called through every kind of operand ---------------------

struct PrototypeFieldCase {
  // Also the test name's suffix; it names the way the structure is reached.
  const char* name;
  const char* setup;    // declares what the operand names; the body follows it
  const char* operand;  // the structured operand that holds the fields
  // Empty unless the setup opens a procedure or a loop. Where it closes a procedure it must also
  // call it, otherwise the body would never run and nothing would be printed.
  const char* after;    // closes what the setup opened
};

// Unlike ContainerFieldTest, where one set of declarations serves all cases, each case here brings
// its own setup and closing text, because some operands exist only inside a procedure or a ForEach
// loop.
class PrototypeFieldTest : public TypesProgram, public ::testing::WithParamInterface<PrototypeFieldCase> {};

// A pointer field and a plain field of a prototype type hold a procedure and call it, in an
// expression, as a statement and as their own argument.
TEST_P(PrototypeFieldTest, CallsThroughTheField) {
  // With run holding Twice and fn holding Add, the four Debug lines are run(3) = 6, run(run(2)) =
  // run(4) = 8, fn(run(4), 1) = 8 + 1 = 9 and fn(5) = 5 + 10 = 15. The last one takes its second
  // argument from the default in the prototype. The call run(1) stands alone as a statement and
  // prints nothing.
  std::string body =
      "P\\run = @Twice()\nP\\fn = @Add()\nDebug P\\run(3)\nP\\run(1)\nDebug P\\run(P\\run(2))\n"
      "Debug P\\fn(P\\run(4), 1)\nDebug P\\fn(5)\n";
  // The search text includes the backslash, so no separate check for a stray capital P is needed.
  // Nested uses such as P\run(P\run(2)) are found one after the other, since the scan goes on
  // behind each replacement.
  for (std::size_t at = body.find("P\\"); at != std::string::npos; at = body.find("P\\", at + 1)) {
    // Only the letter is replaced and the backslash stays, as it separates the operand from the
    // field name. With the operand o\in the text P\run becomes o\in\run.
    body.replace(at, 1, GetParam().operand);
    at += std::string(GetParam().operand).size() - 1;
  }
  // The order matters: prototypes, procedures and structures come first, then the setup that
  // declares the operand, the body that uses it, and the text that closes the setup. TwHolder has
  // the prototype once on a pointer field and once on a plain one, and TwOuter reaches a TwHolder
  // by embedding and by pointer. The setup is wrapped in std::string because two character
  // pointers can't be added.
  const std::string source =
      "Prototype.i TwOp(a.i)\nPrototype.i TwPair(a.i, b.i = 10)\n"
      "Procedure.i Twice(a.i)\n  ProcedureReturn a * 2\nEndProcedure\n"
      "Procedure.i Add(a.i, b.i = 10)\n  ProcedureReturn a + b\nEndProcedure\n"
      "Structure TwHolder\n  tag.l\n  *run.TwOp\n  fn.TwPair\nEndStructure\n"
      "Structure TwOuter\n  in.TwHolder\n  *link.TwHolder\nEndStructure\n" +
      std::string(GetParam().setup) + body + GetParam().after;
  EXPECT_EQ(Run(source), (std::vector<std::string>{"6", "8", "9", "15"})) << source;
}

// The operands cover direct, pointed-to, nested and container access. In the Parameter case the
// body becomes the inside of Body(*q.TwHolder), and the closing text calls it with @h. The map
// case needs no step that adds an element, because assigning through named("k") creates it. The
// ForEach case adds exactly one element: with two, the body would run twice and print eight lines
// instead of four.
INSTANTIATE_TEST_SUITE_P(
    Types, PrototypeFieldTest,
    ::testing::Values(
        PrototypeFieldCase{"Variable", "Define h.TwHolder\n", "h", ""},
        PrototypeFieldCase{"Pointer", "Define h.TwHolder, *p.TwHolder = @h\n", "*p", ""},
        PrototypeFieldCase{"Parameter", "Define h.TwHolder\nProcedure Body(*q.TwHolder)\n", "*q", "EndProcedure\nBody(@h)\n"},
        PrototypeFieldCase{"ProtectedInProcedure", "Procedure Body()\n  Protected h.TwHolder\n", "h", "EndProcedure\nBody()\n"},
        PrototypeFieldCase{"ArrayElement", "Dim arr.TwHolder(2)\n", "arr(1)", ""},
        PrototypeFieldCase{"ListElement", "NewList items.TwHolder()\nAddElement(items())\n", "items()", ""},
        PrototypeFieldCase{"MapElement", "NewMap named.TwHolder()\n", "named(\"k\")", ""},
        PrototypeFieldCase{"NestedField", "Define o.TwOuter\n", "o\\in", ""},
        PrototypeFieldCase{"PointerField", "Define o.TwOuter, h.TwHolder\no\\link = @h\n", "o\\link", ""},
        PrototypeFieldCase{"ForEachElement", "NewList items.TwHolder()\nAddElement(items())\nForEach items()\n", "items()", "Next\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A pointer typed by a prototype wherever a pointer can be declared: it holds a procedure
// and "*name(...)" calls through it.
const RunCase kPrototypePointerCases[] = {
    {"DefinePointer",
     "Prototype.i TwOp(a.i)\nProcedure.i Twice(a.i)\n  ProcedureReturn a * 2\nEndProcedure\n"
     "Define *f.TwOp = @Twice()\nDebug *f(5)\n*f(1)\nDebug *f(*f(3))\nx = 1 + *f(2) * 10\nDebug x\n",
     {"10", "12", "41"}},
    {"ProtectedAndStaticPointers",
     "Prototype.i TwOp(a.i)\nProcedure.i Twice(a.i)\n  ProcedureReturn a * 2\nEndProcedure\n"
     "Procedure.i Local()\n  Protected *q.TwOp = @Twice()\n  Static *s.TwOp\n  *s = @Twice()\n"
     "  ProcedureReturn *q(7) + *s(1)\nEndProcedure\nDebug Local()\n",
     {"16"}},
    {"GlobalAndSharedPointers",
     "Prototype.i TwOp(a.i)\nProcedure.i Twice(a.i)\n  ProcedureReturn a * 2\nEndProcedure\n"
     "Global *g.TwOp = @Twice()\nDefine *d.TwOp = @Twice()\n"
     "Procedure.i Both()\n  Shared *d\n  ProcedureReturn *g(2) + *d(3)\nEndProcedure\nDebug Both()\n",
     {"10"}},
    {"PointerParameter",
     "Prototype.i TwOp(a.i)\nProcedure.i Twice(a.i)\n  ProcedureReturn a * 2\nEndProcedure\n"
     "Procedure.i Apply(*g.TwOp, v)\n  ProcedureReturn *g(v)\nEndProcedure\nDebug Apply(@Twice(), 6)\n",
     {"12"}},
    // A declaration and its definition agree on such a parameter; a prototype may take one.
    {"DeclaredAndPrototypeParameters",
     "Prototype.i TwOp(a.i)\nPrototype.i TwApply(*g.TwOp, v)\nDeclare.i Apply(*g.TwOp, v)\n"
     "Procedure.i Twice(a.i)\n  ProcedureReturn a * 2\nEndProcedure\nDefine run.TwApply = @Apply()\n"
     "Debug run(@Twice(), 4)\nProcedure.i Apply(*g.TwOp, v)\n  ProcedureReturn *g(v) + 1\nEndProcedure\n",
     {"9"}},
    {"StringPrototypePointer",
     "Prototype.s TwText(a.s)\nProcedure.s Wrap(a.s)\n  ProcedureReturn \"<\" + a + \">\"\nEndProcedure\n"
     "Define *w.TwText = @Wrap()\nDebug *w(\"x\") + *w(\"y\")\n",
     {"<x><y>"}},
    {"SizesAndTypesOfThePointerField",
     "Prototype.i TwOp(a.i)\nStructure TwHolder\n  tag.l\n  *run.TwOp\nEndStructure\nDefine *f.TwOp\n"
     "Debug SizeOf(TwHolder)\nDebug OffsetOf(TwHolder\\run)\nDebug TypeOf(TwHolder\\run)\nDebug TypeOf(*f)\n"
     "Debug Defined(*f, 51)\nDebug Defined(f, 51)\n",
     {"12", "4", "21", "21", "1", "0"}},
    // Inside a module its own prototype; outside it the prototype named with the prefix or
    // opened with UseModule; a module procedure's address named with the prefix.
    {"ModulePrototypes",
     "DeclareModule M\n  Prototype.i Op(a.i)\n  Structure H\n    *run.Op\n  EndStructure\n  Declare.i Twice(a.i)\n"
     "EndDeclareModule\nModule M\n  Procedure.i Twice(a.i)\n    ProcedureReturn a * 2\n  EndProcedure\n"
     "  Procedure.i Inside()\n    Protected h.H, *f.Op = @Twice()\n    h\\run = @Twice()\n"
     "    ProcedureReturn h\\run(3) + *f(1)\n  EndProcedure\n  Debug Inside()\nEndModule\n"
     "Define h.M::H\nh\\run = @M::Twice()\nDebug h\\run(4)\nStructure Main\n  *op.M::Op\nEndStructure\n"
     "Define m.Main\nm\\op = @M::Twice()\nDebug m\\op(5)\nDefine *g.M::Op = @M::Twice()\nDebug *g(6)\n"
     "UseModule M\nDefine *u.Op = @Twice()\nDebug *u(7)\n",
     {"8", "8", "10", "12", "14"}},
    // The main program's prototypes are not seen inside a module: the name is free there.
    {"ModuleStructureNamedLikeMainPrototype",
     "Prototype.i Op(a)\nDeclareModule M\n  Structure Op\n    a.l\n  EndStructure\nEndDeclareModule\nModule M\nEndModule\n"
     "Define s.M::Op\ns\\a = 3\nDebug s\\a\n",
     {"3"}},
};

// Shares the RunCase layout with the first table but is a suite of its own, so these cases can be
// filtered separately. Here the pointer variable itself is called, not a field of a structure.
class PrototypePointerTest : public TypesProgram, public ::testing::WithParamInterface<RunCase> {};

// DefinePointer shows how such a call binds: *f(*f(3)) gives 12, and 1 + *f(2) * 10 gives 41, so
// the star belongs to the call and is not a multiplication. ProtectedAndStaticPointers adds 14 and
// 2 to get 16. SizesAndTypesOfThePointerField expects a size of 12, from a 4-byte tag and an
// 8-byte pointer.
TEST_P(PrototypePointerTest, CallsThroughThePointer) {
  EXPECT_EQ(Run(GetParam().source), GetParam().expected) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(Types, PrototypePointerTest, ::testing::ValuesIn(kPrototypePointerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- layouts ------------------------------------------------------------------------------

struct LayoutCase {
  // Suffix of the test name; it must be unique among the layouts.
  const char* name;
  // The queries in the table ask about a structure named R, so the declaration has to define that
  // name. Structures that R extends or contains are written before it.
  const char* declaration;  // the structure S
  const char* queries;      // Debug lines of SizeOf and OffsetOf
  // One line for each Debug query, in the same order, compared as text.
  std::vector<std::string> expected;
};

// The layouts are checked through the language itself: the program prints SizeOf and OffsetOf, so
// the numbers are the ones that a user's program would see.
class LayoutTest : public TypesProgram, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, SizesAndOffsets) {
  const LayoutCase& c = GetParam();
  // Declaration and queries are simply joined, so the declaration has to end with a line break. On
  // failure only the declaration is printed, as the queries can be found by the case name.
  EXPECT_EQ(Run(std::string(c.declaration) + c.queries), c.expected) << c.declaration;
}

// Without Align, fields are packed: a byte and a long give size 5. Align -1 aligns a field to its
// own size, so NaturalTail puts q at 8 and c at 16, and the 17 bytes round up to 24. Align 4 puts
// each field on a multiple of 4. In ArrayFields a one-dimensional Array takes 8 bytes, the
// two-dimensional one 24, the list 16 and the map 8, which with the 20 bytes of w adds up to 76.
// In UnionNatural each member is aligned for itself, hence w at 2 but q at 8.
const LayoutCase kLayouts[] = {
    {"Packed", "Structure R\n  b.b\n  l.l\nEndStructure\n", "Debug SizeOf(R)\nDebug OffsetOf(R\\l)\n", {"5", "1"}},
    {"Natural", "Structure R Align -1\n  b.b\n  l.l\nEndStructure\n", "Debug SizeOf(R)\nDebug OffsetOf(R\\l)\n",
     {"8", "4"}},
    // The size rounds up to the largest member's alignment.
    {"NaturalTail", "Structure R Align -1\n  b.b\n  q.q\n  c.b\nEndStructure\n",
     "Debug SizeOf(R)\nDebug OffsetOf(R\\q)\nDebug OffsetOf(R\\c)\n", {"24", "8", "16"}},
    {"Fixed4", "Structure R Align 4\n  a.b\n  b.b\nEndStructure\n", "Debug SizeOf(R)\nDebug OffsetOf(R\\b)\n",
     {"8", "4"}},
    {"ArrayFields", "Structure R\n  Array one.l(4)\n  Array two.l(2, 2)\n  w.w[10]\n  List l.l()\n  Map m.s()\nEndStructure\n",
     "Debug OffsetOf(R\\two)\nDebug OffsetOf(R\\w)\nDebug SizeOf(R\\w)\nDebug OffsetOf(R\\l)\nDebug SizeOf(R)\n",
     {"8", "32", "20", "52", "76"}},
    {"Extends", "Structure Base\n  a.l\n  b.b\nEndStructure\nStructure R Extends Base\n  c.w\nEndStructure\n",
     "Debug OffsetOf(R\\a)\nDebug OffsetOf(R\\c)\nDebug SizeOf(R)\n", {"0", "5", "7"}},
    {"NestedNatural", "Structure In Align -1\n  w.w\n  l.l\nEndStructure\nStructure R Align -1\n  b.b\n  i.In\nEndStructure\n",
     "Debug OffsetOf(R\\i)\nDebug SizeOf(R)\n", {"4", "12"}},
    // Union members share the union's offset; the union takes its largest member's size.
    {"Union", "Structure R\n  k.w\n  StructureUnion\n    b.b\n    q.q\n    l.l\n  EndStructureUnion\n  z.b\nEndStructure\n",
     "Debug OffsetOf(R\\b)\nDebug OffsetOf(R\\q)\nDebug OffsetOf(R\\l)\nDebug OffsetOf(R\\z)\nDebug SizeOf(R)\n",
     {"2", "2", "2", "10", "11"}},
    {"UnionNatural",
     "Structure R Align -1\n  b.b\n  StructureUnion\n    w.w\n    q.q\n  EndStructureUnion\n  c.b\nEndStructure\n",
     "Debug OffsetOf(R\\w)\nDebug OffsetOf(R\\q)\nDebug OffsetOf(R\\c)\nDebug SizeOf(R)\n", {"2", "8", "16", "24"}},
    // A list of the structure itself takes 16 bytes in it; its element size becomes the
    // structure's final size.
    {"SelfList", "Structure R\n  v.l\n  *next.R\n  List kids.R()\n  z.b\nEndStructure\n",
     "Debug SizeOf(R)\nDebug OffsetOf(R\\kids)\nDebug OffsetOf(R\\z)\nDebug SizeOf(R\\kids)\n", {"29", "12", "28", "29"}},
};

INSTANTIATE_TEST_SUITE_P(Types, LayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- generated JavaScript -----------------------------------------------------------------

// The constructor functions of the file, from the first one to the end of the last.
std::string ConstructorText(const std::string& js) {
  // The text runs from the first "function s_" to the last "}});" that ends a line. This cuts away
  // the rest of the generated program, so changes there don't disturb the golden comparison. It
  // relies on no later code ending with the same marker, because rfind would then take that code
  // in too.
  const std::size_t start = js.find("function s_");
  const std::string last = "}});\n";
  const std::size_t end = js.rfind(last);
  // A missing marker, or an end that lies before the start, gives an empty string. The check has
  // to come before substr, which throws when the start is npos and would take a wrapped length
  // when the order is reversed.
  if (start == std::string::npos || end == std::string::npos || end < start) return {};
  // rfind returns where the marker begins, so its length is added to keep the closing line in the
  // result.
  return js.substr(start, end + last.size() - start);
}

// Compiles nested.tw without the debugger and compares its constructors, character by character,
// with the stored text. Any change in spacing, order or naming of the generated constructors makes
// it fail, even if the program would still behave the same.
TEST_F(TypesProgram, ConstructorsOfNestedStructuresMatchTheGolden) {
  std::string source, golden;
  ASSERT_TRUE(os::readFile(kFixtures + "nested.tw", source));
  Compiled c = Compile(source, false);
  // An ASSERT is needed here, not an EXPECT: a failed compile must end the test before the
  // regeneration step, or the golden file would be overwritten with text from a broken build.
  ASSERT_EQ(c.exitCode, 0) << c.messages;
  const std::string text = ConstructorText(c.javaScript);
  // Setting TW_REGENERATE_GOLDEN, even to an empty value, rewrites the stored text in the test
  // data directory. The file is read back right afterwards, so such a run compares the text with
  // itself; the changed file has to be looked at by hand before it is kept.
  if (std::getenv("TW_REGENERATE_GOLDEN")) ASSERT_TRUE(os::writeFileAtomic(kFixtures + "nested.constructors", text));
  ASSERT_TRUE(os::readFile(kFixtures + "nested.constructors", golden));
  EXPECT_EQ(text, golden);
}

// Both structures are declared the same way and differ only in that one is the type of a variable.
// Generated names are in lower case, so Used becomes s_used and the variable u becomes v_u.
TEST_F(TypesProgram, UnusedStructuresWriteNoConstructor) {
  Compiled c = Compile("Structure Unused\n  a.l\nEndStructure\nStructure Used\n  b.l\nEndStructure\nDefine u.Used\n", false);
  ASSERT_EQ(c.exitCode, 0) << c.messages;
  // Searches for the name without its parentheses, so that a constructor written in a slightly
  // different form would still be noticed. The two checks that follow give the exact text, which
  // makes sure that the naming assumed here is the one in use.
  EXPECT_EQ(c.javaScript.find("function s_unused"), std::string::npos);
  EXPECT_NE(c.javaScript.find("function s_used() {"), std::string::npos);
  EXPECT_NE(c.javaScript.find("var v_u=new s_used();"), std::string::npos);
}

// A source paired with a fragment of its generated JavaScript. It pins down the form of the code
// where the run tests see only its effect.
struct TextCase {
  const char* name;
  const char* source;
  // Selects the /DEBUGGER switch for the case. It is false except for ListCurrentChecked, which
  // has the same source as ListCurrent and shows the checked form of the same access.
  bool debugger;
  // Matched as an exact substring, so spaces, semicolons and letter case count, while the code
  // around it is free to change.
  const char* expected;  // a text the JavaScript holds
};

class ElementTextTest : public TypesProgram, public ::testing::WithParamInterface<TextCase> {};

// The program is compiled but not run, so a source may read a list that has no current element or
// call a method on an interface variable that was never set.
TEST_P(ElementTextTest, WritesTheElementText) {
  const TextCase& c = GetParam();
  Compiled compiled = Compile(c.source, c.debugger);
  // Stops at a failed compile so that the report shows the compiler's messages instead of a
  // missing fragment.
  ASSERT_EQ(compiled.exitCode, 0) << compiled.messages;
  EXPECT_NE(compiled.javaScript.find(c.expected), std::string::npos) << compiled.javaScript;
}

// Variables appear with v_, arrays with a_, lists with t_ and maps with m_. Dim passes the bounds
// as written, so Dim x.l(5, 6) hands over [5,6] and not the element counts 6 and 7. A native list
// is built from a wrapper such as s_long with the name of its field and true, a list of structures
// from the structure's constructor with "object" and false. The last entry matches only the end of
// the conditional that turns a comparison into 1 or 0.
const TextCase kTexts[] = {
    {"OneDimension", "Dim x.l(5)\ni = 2\nx(i) = 1\n", false, "a_x.array[v_i]=1;"},
    {"DimLine", "Dim x.l(5, 6)\n", false, "tarn_Dim(a_x,5,[5,6],null);"},
    {"ReDimLine", "Dim x.l(5)\nReDim x(9)\n", false, "tarn_ReDim(a_x,9);"},
    {"ArrayDeclaration", "Dim x.l(5)\n", false, "var a_x=new tarn_SysArray();"},
    {"ThreeDimensionField", "Structure T\n  Array m.l(2, 2, 2)\nEndStructure\nDefine s.T\ni = 1\nj = 0\nk = 2\ns\\m(i, j, k) = 4\n",
     false, "v_s._m.array[v_i][v_j][v_k]=4;"},
    {"StaticArrayField", "Structure T\n  w.w[4]\nEndStructure\nDefine s.T\ns\\w[3] = 1\n", false, "v_s._w.array[3]=1;"},
    {"ListCurrent", "NewList l.l()\nx = l()\n", false, "v_x=t_l.current._l;"},
    {"ListCurrentChecked", "NewList l.l()\nx = l()\n", true, "v_x=tarn.debug.CheckListCurrentElement(t_l)._l;"},
    {"MapElement", "NewMap m.l()\nk$ = \"a\"\nx = m(k$)\n", false, "v_x=tarn_GetMapElement(m_m,v_k$)._l;"},
    {"NewListLine", "NewList l.l()\n", false, "t_l=tarn_NewList(s_long,\"_l\",true);"},
    {"NewListOfStructures", "Structure P\n  x.l\nEndStructure\nNewList l.P()\n", false, "t_l=tarn_NewList(s_p,\"object\",false);"},
    {"NewMapLine", "NewMap m.s()\n", false, "m_m=tarn_NewMap(s_string,true);"},
    {"ListForEach", "NewList l.l()\nForEach l()\nNext\n", false, "tarn_ResetList(t_l); while (tarn_NextElement(t_l)) {"},
    {"MapForEach", "NewMap m.l()\nForEach m()\nNext\n", false, "tarn_ResetMap(m_m); while (tarn_NextMapElement(m_m)) {"},
    {"MethodCall", "Interface IGo\n  Go(a)\nEndInterface\nDefine o.IGo\nx = o\\Go(1)\n", false, "v_o._vt._Go(v_o,1)"},
    {"BoolOfComparison", "a = 1\nb = 2\nx = Bool(a < b)\n", false, "?1:0)"},
};

INSTANTIATE_TEST_SUITE_P(Types, ElementTextTest, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- errors -------------------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  // Each program is written to provoke the expected message. Line breaks matter more than
  // elsewhere, as the reported line is counted from them, starting at 1.
  const char* source;
  // Usually the full message with its line number. UnclosedStructure gives only the quoted
  // keyword, so neither the line nor the wording is fixed for it.
  const char* expected;
};

// The counterpart of the running suites: these programs must be refused, and for the stated
// reason.
class TypesErrorTest : public TypesProgram, public ::testing::WithParamInterface<ErrorCase> {};

// Nothing is run. Both conditions are checked with EXPECT, so a program that compiles by mistake
// also reports which message was missing.
TEST_P(TypesErrorTest, ReportsTheError) {
  Compiled c = Compile(GetParam().source);
  EXPECT_NE(c.exitCode, 0);
  // Looks for the text anywhere in the messages, so a banner or further output around it does no
  // harm.
  EXPECT_NE(c.messages.find(GetParam().expected), std::string::npos) << c.messages;
}

const ErrorCase kErrors[] = {
    {"NegativeBound", "Dim a(-1)\n", "Line 1 - Negative values are not allowed."},
    {"StructureArrayWithVariable", "n = 2\nStructure T\n  Array a.l(n)\nEndStructure\n",
     "Line 3 - 'Static', 'Threaded' or 'Structure' array must be declared with literal numbers (not variables)."},
    {"ReDimUndeclared", "ReDim x(3)\n", "Line 1 - 'ReDim' can't be used on a non-declared array: x()."},
    {"ReDimOtherType", "Dim a.l(2)\nReDim a.w(3)\n", "Line 2 - 'ReDim' can't change the type of the array."},
    {"DimOtherType", "Dim a.l(2)\nDim a.s(3)\n", "Line 2 - 'Dim' can't change the type of the array."},
    {"DimProcedureName", "Procedure P()\nEndProcedure\nDim P(3)\n", "Line 3 - Invalid name: same as a procedure."},
    {"DimListName", "NewList L()\nDim L(2)\n", "Line 2 - Invalid name: same as a list."},
    {"DimMapName", "NewMap M()\nDim M(2)\n", "Line 2 - Invalid name: same as a map."},
    {"PointerArrayOfNativeType", "Dim *p.l(3)\n", "Line 1 - Native types can't be used with pointers."},
    {"TooFewIndexes", "Dim a(2, 2, 2)\nx = a(1, 1)\n", "Line 2 - The array dimensions value needs to be between 1 and 255 for 'a()'."},
    {"ElementWithoutStructure", "Dim a.l(2)\nx = a(1)\\y\n", "Line 2 - This array doesn't have a structure."},
    {"StaticArrayWithVariable", "Procedure P()\n  n = 2\n  Static Dim s(n)\nEndProcedure\n",
     "Line 3 - 'Static', 'Threaded' or 'Structure' array must be declared with literal numbers (not variables)."},
    {"StaticNotLiteral", "Procedure P()\n  y = 1\n  Static x = y\nEndProcedure\n",
     "Line 3 - Only literal expressions are valid for 'Static' or 'Threaded'."},
    {"StaticStringIntoNumber", "Procedure P()\n  Static x.l = \"a\"\nEndProcedure\n",
     "Line 2 - Can't assign a string to a numeric type."},
    {"FieldWithoutType", "Structure T\n  a\nEndStructure\n", "Line 2 - A field in a 'Structure' needs an explicit declared type."},
    {"DuplicateField", "Structure T\n  a.l\n  A.w\nEndStructure\n", "Line 3 - This structure field has already been declared."},
    {"SelfContaining", "Structure T\n  inner.T\nEndStructure\n", "Line 2 - Can't do it, it would cause endless recursivity."},
    {"StructureTwice", "Structure T\n  a.l\nEndStructure\nStructure T\n  b.l\nEndStructure\n",
     "Line 4 - Structure already declared: T (main file line 1)."},
    {"NativeName", "Structure L\n  a.l\nEndStructure\n", "Line 1 - A 'Structure', 'Interface' or 'Prototype' can't have a native type name: L."},
    {"NestedStructure", "Structure T\n  Structure U\n", "Line 2 - Can't have a 'Structure' in a structure."},
    {"ExtendsItself", "Structure T Extends T\n", "Line 1 - A structure can't be extended with the same structure."},
    {"ExtendsUnknown", "Structure T Extends Nothing\n", "Line 1 - A 'Structure' or 'Interface' is expected after 'Extends'."},
    {"UnknownField", "Structure T\n  a.l\nEndStructure\nDefine t.T\nx = t\\b\n", "Line 5 - Structure field not found: b."},
    {"NegativeStaticCount", "Structure T\n  a.b[-1]\nEndStructure\n", "Line 2 - Negative values are not allowed."},
    {"DuplicateMethod", "Interface IGo\n  Go()\n  GO()\nEndInterface\n", "Line 3 - Duplicated interface function name: GO."},
    {"UnknownMethod", "Interface IGo\n  Go()\nEndInterface\nDefine o.IGo\nx = o\\Stop()\n", "Line 5 - Interface method not found: Stop."},
    {"MethodArgumentCount", "Interface IGo\n  Go(a, b)\nEndInterface\nDefine o.IGo\nx = o\\Go(1)\n",
     "Line 5 - Go(): Incorrect number of parameters."},
    {"PointerToMissingModuleStructure",
     "DeclareModule M\n  Structure Node\n    *link.M::Nothing\n  EndStructure\nEndDeclareModule\nModule M\nEndModule\n"
     "Define n.M::Node\nx = n\\link\\w\n",
     "Line 9 - Use of an undefined structure: M::Nothing."},
    {"MethodNumberForString", "Interface Calc\n  Join.s(a$)\nEndInterface\nDefine o.Calc\nx$ = o\\Join(1)\n",
     "Line 5 - Bad parameter type: a string is expected."},
    {"MethodStringForNumber", "Interface Calc\n  Add(a, b = 1)\nEndInterface\nDefine o.Calc\nx = o\\Add(\"a\")\n",
     "Line 5 - Bad parameter type, number expected instead of string."},
    {"MethodTooFewWithDefaults", "Interface Calc\n  Add(a, b = 1)\nEndInterface\nDefine o.Calc\nx = o\\Add()\n",
     "Line 5 - Add(): Incorrect number of parameters."},
    {"MethodTooManyWithDefaults", "Interface Calc\n  Add(a, b = 1)\nEndInterface\nDefine o.Calc\nx = o\\Add(1, 2, 3)\n",
     "Line 5 - Add(): Incorrect number of parameters."},
    {"MethodRequiredAfterDefault", "Interface Calc\n  Add(a = 1, b)\nEndInterface\n",
     "Line 2 - Syntax error in the procedure arguments."},
    {"MethodAddressWithArguments", "Interface Calc\n  Add(a, b)\nEndInterface\nDefine c.Calc\nf = @c\\Add(1)\n",
     "Line 5 - Syntax error."},
    {"SizeOfUnknown", "x = SizeOf(Nothing)\n", "Line 1 - A declared variable or structure is expected for SizeOf()."},
    {"OffsetOfUnknown", "x = OffsetOf(Nothing\\a)\n", "Line 1 - Structure not found: Nothing."},
    {"DefinedBadKind", "x = Defined(a, 100)\n", "Line 1 - Syntax error."},
    {"SubsystemVariable", "s$ = \"a\"\nx = Subsystem(s$)\n", "Line 2 - Only a literal string can be put after 'Subsystem'."},
    {"ForEachNoList", "x = 1\nForEach x\nNext\n", "Line 2 - A list or a map is expected after 'ForEach'."},
    {"NextOtherList", "NewList a()\nNewList b()\nForEach a()\nNext b()\n", "Line 4 - The specified list doesn't match with 'ForEach'."},
    {"EndStructureAlone", "EndStructure\n", "Line 1 - 'EndStructure' without 'Structure'."},
    {"EndInterfaceAlone", "EndInterface\n", "Line 1 - EndInterface without Interface."},
    {"UnionLeftOpen", "Structure T\n  StructureUnion\n    a.l\nEndStructure\n",
     "Line 4 - 'EndStructureUnion' should be called before closing the Structure."},
    {"UnclosedStructure", "Structure T\n  a.l\n", "'EndStructure'"},
    {"ArrayOfOtherStructure",
     "Structure Alpha\n  x.l\nEndStructure\nStructure Beta\n  x.l\nEndStructure\nProcedure P(Array a.Alpha(1))\nEndProcedure\n"
     "Dim b.Beta(1)\nP(b())\n",
     "Line 10 - Array doesn't match with the procedure parameter."},
    {"ListOfOtherStructure",
     "Structure Alpha\n  x.l\nEndStructure\nStructure Beta\n  x.l\nEndStructure\nProcedure P(List a.Alpha())\nEndProcedure\n"
     "NewList b.Beta()\nP(b())\n",
     "Line 10 - The list doesn't match with the procedure parameter."},
    // A prototype may type a pointer, but not the elements of an array, list or map; a
    // native type still may not type a pointer anywhere.
    {"PrototypePointerArray", "Prototype.i TwOp(a.i)\nDim *a.TwOp(2)\n", "Line 2 - A prototype can't be used with an array."},
    {"PrototypePointerList", "Prototype.i TwOp(a.i)\nNewList *l.TwOp()\n", "Line 2 - A prototype can't be used with a list or a map."},
    {"PrototypePointerMap", "Prototype.i TwOp(a.i)\nNewMap *m.TwOp()\n", "Line 2 - A prototype can't be used with a list or a map."},
    {"NativePointerField", "Structure T\n  *p.l\nEndStructure\n", "Line 2 - Native types can't be used with pointers."},
    {"NativePointerVariable", "Define *p.w\n", "Line 1 - Native types can't be used with pointers."},
    {"NativePointerParameter", "Procedure X(*p.b)\nEndProcedure\n", "Line 1 - Native types can't be used with pointers."},
    {"PrivateModulePrototypeField",
     "DeclareModule M\nEndDeclareModule\nModule M\n  Prototype.i Op(a)\nEndModule\nStructure T\n  *p.M::Op\nEndStructure\n",
     "Line 7 - Module prototype 'Op' is not declared as public."},
    {"PrivateModulePrototypePointer",
     "DeclareModule M\nEndDeclareModule\nModule M\n  Prototype.i Op(a)\nEndModule\nDefine *p.M::Op\n",
     "Line 6 - Module prototype 'Op' is not declared as public."},
    // A module's own prototype is found by the module rule, so a structure may not take its name.
    {"StructureNamedLikeModulePrototype",
     "DeclareModule M\n  Prototype.i Op(a)\n  Structure Op\n    a.l\n  EndStructure\nEndDeclareModule\n",
     "Line 3 - Prototype already declared: Op."},
    {"ModuleProcedureAddressUnknown",
     "DeclareModule M\nEndDeclareModule\nModule M\nEndModule\nx = @M::Nothing()\n", "Line 5 - Module item 'Nothing()' not found."},
    {"DeclaredArrayOfOtherStructure",
     "Structure Alpha\n  x.l\nEndStructure\nStructure Beta\n  x.l\nEndStructure\nDeclare P(Array a.Alpha(1))\n"
     "Procedure P(Array a.Beta(1))\nEndProcedure\n",
     "Line 8 - Declare doesn't match with real Procedure."},
};

// With the case name as suffix, a single error can be run as
// Types/TypesErrorTest.ReportsTheError/NegativeBound.
INSTANTIATE_TEST_SUITE_P(Types, TypesErrorTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::compiler
