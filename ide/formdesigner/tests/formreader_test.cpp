/*
 * Checks what the form reader makes of generated source text. Most of the checks are table rows:
 * Read turns a snippet into a form, DumpForm writes that form as "key = value" lines, and the
 * lines a row names must be among them. The tests after the tables look at what a dump line does
 * not show, such as the count of dropped statements, ids across two reads, the decoding of raw
 * bytes and the small scanning helpers. Read starts from a new DesignerState on each call, so rows
 * cannot affect each other, while the id test shares one state on purpose.
 */
#include "formdump.h"
#include "formfixtures.h"
#include "formreader.h"

#include <gtest/gtest.h>

namespace tw::form::test {
namespace {

// The state is local, so the counters and ids it holds start afresh for each text and a row gives
// the same result in any order.
ReadResult Read(const QString& text, int dpi = 96) {
  DesignerState s;
  ReaderOptions o;
  // Both axes get the same value. At 96 sizes come through unchanged; at 120 a size of 96 becomes
  // 96 * 120 / 96 = 120.
  o.dpiX = o.dpiY = dpi;
  o.fileName = "/p/f.twf";
  return ReadFormCode(text, s, o);
}

// The dump lines of a read text that the case names, each as "key = value".
struct LineCase {
  // Used only in the failure message, to tell which row broke.
  const char* name;
  const char* text;
  // Each entry must equal a whole dump line. Lines that are not listed here are not checked, so a
  // row says nothing about other fields.
  std::vector<const char*> expected;
  // Kept last so that rows can leave it out and still be brace-initialised.
  int dpi = 96;
};

// Shared by the three tables below; a new table needs only its own instantiation.
class ReaderLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReaderLines, ReadsTheFields) {
  const LineCase& c = GetParam();
  // Splitting first makes contains() compare whole lines, so "window.x = 1" is not satisfied by
  // "window.x = 10". A line break inside a value must therefore be escaped in the dump, as the
  // custominit row expects.
  const QStringList dump = DumpForm(Read(c.text, c.dpi).form).split('\n');
  for (const char* e : c.expected) EXPECT_TRUE(dump.contains(e)) << c.name << ": " << e << "\n" << dump.join('\n').toStdString();
}

// The call passes x, y, width and height by name, so the numbers have to come from the defaults in
// the procedure head. #QV_Ignore becomes -65535 and is not scaled with the DPI, while the sizes
// are. A parent inside WindowID() is stored bare; any other expression gets a leading "=", hence
// the double sign in "= =GetParent()". An unknown flag goes to extraflags once even when it is
// written twice. Colours keep red in the low byte: RGB(1,2,3) is 1 + 2 * 256 + 3 * 65536 = 197121.
const LineCase kWindowCases[] = {
    {"spaced head", "Procedure OpenW(x = 1, y = 2, width = 300, height = 200)\n  OpenWindow(#W, x, y, width, height, \"T\")",
     {"window.x = 1", "window.y = 2", "window.width = 300", "window.height = 200", "window.name = W"}},
    {"tight head", "Procedure OpenW(x=1, y=2, width=300, height=200)\n  OpenWindow(#W, x, y, width, height, \"T\")",
     {"window.x = 1", "window.y = 2", "window.width = 300", "window.height = 200"}},
    {"ignore at 120 DPI", "Procedure OpenW(x = #QV_Ignore, y = #QV_Ignore, width = 96, height = 96)\n  OpenWindow(#W, x, y, width, height, \"\")",
     {"window.x = -65535", "window.y = -65535", "window.width = 120", "window.height = 120"}, 120},
    {"assigned any window", "Procedure OpenW(x = 5, y = 6, width = 7, height = 8)\n  W = OpenWindow(#QV_Any, x, y, width, height, Title$)",
     {"window.qvany = 1", "window.x = 5", "window.height = 8", "window.caption = Title$", "window.captionvariable = 1"}},
    {"quoted caption with =", "  OpenWindow(#W, 0, 0, 10, 10, \"a = b\")",
     {"window.qvany = 0", "window.caption = a = b", "window.captionvariable = 0"}},
    {"0 flags and a WindowID parent", "  OpenWindow(#W, 0, 0, 10, 10, \"\", 0, WindowID(#Main))",
     {"window.flags = 0", "window.extraflags = ", "window.parent = #Main"}},
    {"bare parent", "  OpenWindow(#W, 0, 0, 10, 10, \"\", #QV_Window_SystemMenu, GetParent())",
     {"window.flags = 1", "window.parent = =GetParent()"}},
    {"unknown flag once", "  OpenWindow(#W, 0, 0, 10, 10, \"\", #Odd | #QV_Window_SizeGadget | #Odd)",
     {"window.flags = 8", "window.extraflags = #Odd"}},
    {"HideWindow deleted", "  OpenWindow(#W, 0, 0, 10, 10, \"\")\n  SetWindowColor(#W, RGB(1,2,3))\n  DisableWindow(#W, 1)",
     {"window.hidden = 0", "window.disabled = 1", "window.color = 197121"}},
    {"hex colour", "  OpenWindow(#W, 0, 0, 10, 10, \"\")\n  SetWindowColor(#W, $FF)", {"window.color = 255"}},
};
// The generated test names end in the row's position, so inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Window, ReaderLines, ::testing::ValuesIn(kWindowCases));

// Image numbers count from 1 and 0 means no image. The data label comes after the CatchImage that
// uses it, so the path can only be filled in later. A Case on #M gives its procedure to both the
// menu item and the toolbar button of that name. One status field exists, so text for index 1 is
// ignored and index 0 still gets "y".
const LineCase kBarCases[] = {
    {"CatchImage and DataSection",
     "CatchImage(#Img_W_0,?Img_W_0)\n  OpenWindow(#W, 0, 0, 10, 10, \"\")\n  ImageGadget(#Image_0, 0, 0, 1, 1, ImageID(#Img_W_0))\n"
     "DataSection\n  Img_W_0: : IncludeBinary \"pics/a.png\"\nEndDataSection",
     {"image1.img = pics/a.png", "image1.inline = 1", "gadget.Image_0.img = 1"}},
    {"Chr(9) shortcut", "  MenuTitle(\"F\")\n  MenuItem(#MenuItem_0, \"Save\" + Chr(9) + \"Ctrl+S\")",
     {"menu1.item = Save", "menu1.shortcut = Ctrl+S", "menu1.level = 1", "menu1.icon = 0"}},
    {"status index past the end", "  AddStatusBarField(#QV_Ignore)\n  StatusBarText(0, 1, \"x\")\n  StatusBarText(0, 0, \"y\", #QV_StatusBar_Center)",
     {"status0.width = -1", "status0.text = y", "status0.flags = 4"}},
    {"Case and Default blocks",
     "  MenuTitle(\"F\")\n  MenuItem(#M, \"I\")\n  ToolBarImageButton(#M,ImageID())\n  ButtonGadget(#B, 0, 0, 1, 1, \"\")\n"
     "      Select EventMenu()\n        Case #M\n          OnM(EventMenu())\n      EndSelect\n"
     "      Select EventGadget()\n        Case #B\n          OnB(EventType())          \n      EndSelect\n"
     "    Default\n      OnAll(event,#W)\n  EndSelect",
     {"menu1.event = OnM", "toolbar0.event = OnM", "gadget.B.event = OnB", "window.eventproc = OnAll",
      "window.generateevents = 1"}},
    {"toolbar buttons with and without an image",
     "LoadImage(#I,\"a.png\")\n  ToolBarImageButton(#T,0, #QV_ToolBar_Toggle)\n  ToolBarImageButton(#U,ImageID(#I))",
     {"toolbar0.toggle = 1", "toolbar0.img = 0", "toolbar1.img = 1", "toolbar1.toggle = 0"}},
    {"no final LF", "  OpenWindow(#W, 0, 0, 10, 10, \"\")\n  HideWindow(#W, 1)", {"window.hidden = 1"}},
    {"TAB and CR LF", "\tOpenWindow(#W, 0, 0, 10, 10, \"\")\r\n\tButtonGadget(#B, 0, 0, 1, 1, \"\")\r\n"
     "      Select EventGadget()\r\n        Case #B\r\n          OnB(EventType())\r\n",
     {"window.name = W", "gadget.B.kind = 50", "gadget.B.event = OnB"}},
    {"window number from the enumeration", "Enumeration FormWindow\n  #W=4\nEndEnumeration\n  OpenWindow(#W, 0, 0, 10, 10, \"\")",
     {"window.constant = 4"}},
};
// The prefix has to differ from the other instantiations of ReaderLines.
INSTANTIATE_TEST_SUITE_P(Bars, ReaderLines, ::testing::ValuesIn(kBarCases));

// A rect is left, top, right, bottom, so 1, 2, 3, 4 in a call reads as 1 2 4 6. Locks are left,
// right, top, bottom: an x based on FormWindowWidth gives 0110. A counter moves past the number
// after the last underscore, so Button_7 leaves 8. In the splitter row C starts at 10 + 100 + 9 =
// 119, from the splitter's x, its state and the bar. Gadgets after an AddGadgetItem on a panel
// belong to that tab until CloseGadgetList.
const LineCase kGadgetCases[] = {
    {"QV_Any gadget", "  Ok = ButtonGadget(#QV_Any, 1, 2, 3, 4, \"Ok\")",
     {"gadget.Ok.qvany = 1", "gadget.Ok.rect = 1 2 4 6", "gadget.Ok.locks = 1010", "gadget.Ok.caption = Ok"}},
    {"name with a number", "  ButtonGadget(#Go=5, 0, 0, 1, 1, \"\")", {"gadget.Go.constant = 5"}},
    {"counter after Button_7", "  ButtonGadget(#Button_7, 0, 0, 1, 1, \"\")",
     {"counters = 0 8 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"}},
    {"two underscores", "  TextGadget(#My_Text_3, 0, 0, 1, 1, \"\")",
     {"counters = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 4 0 0 0"}},
    {"toolbar term", "  ButtonGadget(#B, 0, ToolBarHeight(0) + 12, 1, 1, \"\")", {"gadget.B.rect = 0 12 1 13", "gadget.B.locks = 1010"}},
    {"plain frame opens nothing", "  FrameGadget(#F, 0, 0, 9, 9, \"\")\n  ButtonGadget(#B, 0, 0, 1, 1, \"\")",
     {"gadget.B.parent = "}},
    {"container frame", "  FrameGadget(#F, 0, 0, 9, 9, \"\", #QV_Frame_Container)\n  ButtonGadget(#B, 0, 0, 1, 1, \"\")\n  CloseGadgetList()\n  ButtonGadget(#C, 0, 0, 1, 1, \"\")",
     {"gadget.B.parent = F", "gadget.C.parent = ", "gadget.F.flags = 8"}},
    {"older frame call", "  Frame3DGadget(#F, 0, 0, 9, 9, \"x\")", {"gadget.F.kind = 75", "gadget.F.caption = x"}},
    {"splitter links and shared names",
     "  ButtonGadget(#A, 0, 0, 1, 1, \"\")\n  ButtonGadget(#A, 0, 0, 1, 1, \"\")\n  ButtonGadget(#C, 0, 0, 1, 1, \"\")\n"
     "  SplitterGadget(#S, 10, 0, 200, 50, #A, #C, #QV_Splitter_Vertical)\n  SetGadgetState(#S, 100)\n  ButtonGadget(#D, 0, 0, 1, 1, \"\")",
     {"gadget.S.gadgets = A C", "gadget.A.splitter = S", "gadget.C.rect = 119 0 210 50", "gadget.D.parent = "}},
    {"own-kind flags", "  ButtonGadget(#B, 0, 0, 1, 1, \"\", #QV_Text_Center | #QV_Button_Default)", {"gadget.B.flags = 4"}},
    {"FormWindowWidth gives lockright",
     "  ButtonGadget(#B, 0, 0, 1, 1, \"\")\n  ResizeGadget(#B, FormWindowWidth - 10, 0, 1, 1)", {"gadget.B.locks = 0110"}},
    {"resize sides", "  ButtonGadget(#B, 0, 0, 1, 1, \"\")\n  ResizeGadget(#B, 0, FormWindowHeight - 5, GadgetWidth(#P) - 4, 1)",
     {"gadget.B.locks = 1101"}},
    {"panel tabs", "  PanelGadget(#P, 0, 0, 9, 9)\n  AddGadgetItem(#P, -1, \"a|b\")\n  ButtonGadget(#A, 0, 0, 1, 1, \"\")\n"
     "  AddGadgetItem(#P, -1, \"two\")\n  ButtonGadget(#B, 0, 0, 1, 1, \"\")\n  CloseGadgetList()",
     {"gadget.P.item0 = 0 a|b", "gadget.A.parentitem = 0", "gadget.B.parentitem = 1", "gadget.B.parent = P"}},
    {"items with columns and levels", "  TreeGadget(#T, 0, 0, 9, 9)\n  AddGadgetItem(#T, -1, \"a\" + Chr(10) + \"b\", 0, 2)",
     {"gadget.T.item0 = 2 a|b"}},
    {"custom id first, quoted text",
     "  ; 0 Custom gadget creation (do not remove this line) Make(%id%, %x%, %y%, %w%, %h%, %txt%)\n  Make(#Mine, 1, 2, 3, 4, \"hi\")",
     {"gadget.Mine.kind = 82", "gadget.Mine.qvany = 0", "gadget.Mine.rect = 1 2 4 6", "gadget.Mine.caption = hi",
      "gadget.Mine.captionvariable = 0", "gadget.Mine.customcreate = Make(%id%, %x%, %y%, %w%, %h%, %txt%)"}},
    {"custom shifted arguments",
     "  ; 0 Custom gadget creation (do not remove this line) %id% = Make(#QV_Any, %x%, %y%, %w%, %h%)\n  g = Make(#QV_Any, 1, 2, 3, 4)",
     {"gadget.g.qvany = 1", "gadget.g.rect = 0 1 2 4"}},
    {"custom init of several lines",
     "; 0 Custom gadget initialisation (do Not remove this line)\nXIncludeFile \"a.tw\"\nInit()\n\n"
     "  ; 0 Custom gadget creation (do not remove this line) Make(%id%)\n  Make(#Mine)",
     {"gadget.Mine.custominit = XIncludeFile \"a.tw\"\\nInit()"}},
    {"font", "LoadFont(#Font_W_0,\"Sans\", 11, #QV_Font_Bold | #QV_Font_StrikeOut)\n  TextGadget(#T, 0, 0, 1, 1, \"\")\n  SetGadgetFont(#T, FontID(#Font_W_0))",
     {"gadget.T.font = Sans 11 9"}},
};
INSTANTIATE_TEST_SUITE_P(Gadgets, ReaderLines, ::testing::ValuesIn(kGadgetCases));

// Statements that set no field but belong to the usual generated shape, such as the event loop or
// a Declare, must not count as dropped, or an untouched form would seem to lose code.
TEST(Reader, CountsDroppedStatementsButNotTheWritersOwnShapes) {
  const struct {
    const char* text;
    // The row with 3 counts the Debug call, the HideGadget of a gadget that does not exist and the
    // line that is no call at all.
    int dropped;
  } cases[] = {
      {"  CreateMenu(0, WindowID(#W))\n  AddKeyboardShortcut(#W, #QV_Shortcut_F1, #M)\nUsePNGImageDecoder()\nDeclare X(Event)", 0},
      {"Repeat\n  event = WaitWindowEvent()\nUntil W_Events(event) = #False\nEnd", 0},
      {"  Debug(1)\n  HideGadget(#Nothing, 1)\nx + 1", 3},
      {"\tButtonGadget(#B, 0, 0, 1, 1, \"\")", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.text).dropped, c.dropped) << c.text;
}

// The next id lives in DesignerState, so forms read into the same state never share a gadget id.
TEST(Reader, GivesEveryGadgetANewIdAcrossReads) {
  DesignerState s;
  const QString text = "  ButtonGadget(#A, 0, 0, 1, 1, \"\")\n  ButtonGadget(#B, 0, 0, 1, 1, \"\")";
  // The two declarators are evaluated in order: the first read takes ids 1 and 2, the second 3 and
  // 4.
  const ReadResult a = ReadFormCode(text, s), b = ReadFormCode(text, s);
  EXPECT_EQ(a.form.gadgets[0].id, 1);
  EXPECT_EQ(b.form.gadgets[1].id, 4);
}

// The mark is reported in a flag and does not end up in the text, and a CR LF line end is reported
// too.
TEST(Reader, DecodesMarkAndWindows1252Bytes) {
  DesignerState s;
  const ReadResult marked = ReadFormBytes("\xEF\xBB\xBF  OpenWindow(#W, 0, 0, 1, 1, \"\xC3\xA9\")\r\n", s);
  EXPECT_TRUE(marked.byteOrderMark);
  EXPECT_TRUE(marked.crlf);
  EXPECT_EQ(marked.form.caption, QString::fromUtf8("\xC3\xA9"));
  // E9 would need two continuation bytes in UTF-8 and only 80 follows, so the text is read as
  // Windows-1252, where E9 is é and 80 is the euro sign.
  const ReadResult plain = ReadFormBytes("  OpenWindow(#W, 0, 0, 1, 1, \"\xE9\x80\")", s);
  EXPECT_FALSE(plain.byteOrderMark);
  EXPECT_EQ(plain.form.caption, QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"));
}

// The end is the index of the comma or parenthesis that closes the argument, or the line's length
// when nothing does. Only one inner level is tracked: in "f(g(h(1)), 2)" the parenthesis at 7
// closes that level and the one at 8 ends the argument.
TEST(Reader, ArgumentScannerSkipsLiteralsAndOneParenthesisLevel) {
  const struct {
    const char* line;
    // The start is the index just after the opening parenthesis.
    int start, end;
  } cases[] = {{"a(\"x,)\", b)", 2, 7}, {"f(g(1, 2), 3)", 2, 9}, {"f(\"open", 2, 7}, {"f(x", 2, 3}, {"f(g(h(1)), 2)", 2, 8}};
  for (const auto& c : cases) EXPECT_EQ(FindArgumentEnd(c.line, c.start), c.end) << c.line;
  EXPECT_EQ(GetCallName("a = B(1)"), "B");
  // An equals sign inside the arguments must not be taken for an assignment in front of the call.
  EXPECT_EQ(GetCallName("B(x = 1)"), "B");
  EXPECT_EQ(GetCallName("no call"), "");
  // Leading blanks and a sign are accepted, $ starts hexadecimal and % binary. Reading stops at
  // the first character that does not fit, and without digits the result is 0.
  EXPECT_EQ(ReadNumber(u" \t-$1F"), -31);
  EXPECT_EQ(ReadNumber(u"%101x"), 5);
  EXPECT_EQ(ReadNumber(u"abc"), 0);
}

// Paths are compared with case. The optional form is left out of the search, so a form being
// filled does not find itself.
TEST(Reader, AlreadyOpenSkipsTheFormBeingFilled) {
  DesignerState s;
  s.Forms.push_back(NewForm());
  s.Forms.back().filename = "/p/a.twf";
  EXPECT_TRUE(IsFormFileOpen(s, "/p/a.twf"));
  EXPECT_FALSE(IsFormFileOpen(s, "/p/a.twf", &s.Forms.back()));
  EXPECT_FALSE(IsFormFileOpen(s, "/p/A.twf"));
}

}  // namespace
}  // namespace tw::form::test
