// Sizing and layout of the dialog elements, on fixed measurements: margins and alignment,
// boxes, grids, the kinds' requests, folding and size updates.
#include "dialogtesting.h"

namespace tw::ide {
namespace {

using testing::DialogFixture;
using testing::InWindow;

// Gadget numbers the test trees borrow.
constexpr int A = 543, B = 544, C = 545, D = 546, E = 547;

// Builds a button without text, so that its minimum size is also the size it requests and the
// expected rectangles can be worked out from w and h. more takes further attributes, such as a
// span or FOLDED, written as they would stand in the description.
std::string button(const char* id, int w, int h, const std::string& more = "") {
  return std::string("<button id='") + id + "' minwidth='" + std::to_string(w) + "' minheight='" + std::to_string(h) +
         "' " + more + "/>";
}
// These ids go with the constants above in the same order: a is gadget 543 (A), b is 544 (B), up
// to e, which is 547 (E). A tree is written with the small letter and its rectangle read back with
// the capital one, so the two lists must be changed together.
const char* a = "#GADGET_Find_FindNext";
const char* b = "#GADGET_Find_FindPrevious";
const char* c = "#GADGET_Find_Replace";
const char* d = "#GADGET_Find_ReplaceAll";
const char* e = "#GADGET_Find_Close";

// Adds the two steps of a layout to the fixture: asking the tree how much room it wants and giving
// it a rectangle. Tests open a tree first, since both steps work on the open dialog's root.
class DialogLayout : public DialogFixture {
 protected:
  // Requests the tree and lays it out at its request grown by extra.
  QSize request() {
    int w = 0, h = 0;
    dialog->Root()->RequestSize(w, h);
    return {w, h};
  }
  // Asks for the request and then lays the tree out with that much room plus the extra. With 100
  // by 100 extra, a lone 50 x 20 button gets a rectangle of 150 x 120, so what is done with the
  // spare room shows in the button's place and size.
  void layoutAtRequest(int extraWidth = 0, int extraHeight = 0) {
    const QSize r = request();
    dialog->Root()->Resize(0, 0, r.width() + extraWidth, r.height() + extraHeight);
  }
};

// ---- attributes --------------------------------------------------------------------------

struct MarginCase {
  const char* name;
  std::string tree;
  QRect button;  // where the 50 x 20 button lands when laid out at the request
};

// The tree gets exactly what it requests, and the margins are part of that. The button therefore
// keeps its 50 x 20, and its corner shows the left and top margins. For the frame, the border of 4
// at the side and 10 at the top comes before the default margin of 5.
const MarginCase kMargins[] = {
    {"NumberForAllSides", "<singlebox MARGIN='15'>" + button(a, 50, 20) + "</singlebox>", {15, 15, 50, 20}},
    // Only the named sides: bottom and right become 0, not the kind's default.
    {"ListNamesSomeSides", "<singlebox MARGIN='top:5,left:5'>" + button(a, 50, 20) + "</singlebox>", {5, 5, 50, 20}},
    {"AbsentIsTheSingleBoxDefault", "<singlebox>" + button(a, 50, 20) + "</singlebox>", {0, 0, 50, 20}},
    {"AbsentIsTheFrameDefault", "<frame>" + button(a, 50, 20) + "</frame>", {4 + 5, 10 + 5, 50, 20}},
    {"AbsentIsTheContainerDefault", "<container><singlebox>" + button(a, 50, 20) + "</singlebox></container>",
     {10, 10, 50, 20}},
    {"VerticalAndHorizontal", "<singlebox MARGIN='vertical:3,horizontal:7'>" + button(a, 50, 20) + "</singlebox>",
     {7, 3, 50, 20}},
};

// DialogLayout is already a test fixture, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second Test base class.
class DialogMargin : public DialogLayout, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(DialogMargin, PlacesTheChild) {
  open(InWindow(GetParam().tree));
  layoutAtRequest();
  EXPECT_EQ(at(A), GetParam().button);
}

INSTANTIATE_TEST_SUITE_P(All, DialogMargin, ::testing::ValuesIn(kMargins),
                         [](const auto& info) { return std::string(info.param.name); });

struct AlignCase {
  const char* name;
  std::string tree;
  QRect button;  // laid out in the request + 100 x 100
};

// The spare 100 pixels each way decide the numbers: centred gives an offset of 100 / 2 = 50,
// bottom gives 100. EXPAND='no' keeps a single box's child at 50 x 20, while the vbox still
// stretches its child to the full width of 150. EXPANDWIDTH stops the growth at 80 although 150
// are there.
const AlignCase kAligns[] = {
    {"CenterOnASingleBoxCentresBothWays", "<singlebox EXPAND='no' ALIGN='center'>" + button(a, 50, 20) + "</singlebox>",
     {50, 50, 50, 20}},
    {"TopAndCenterOnASingleBox", "<singlebox EXPAND='no' ALIGN='top center'>" + button(a, 50, 20) + "</singlebox>",
     {50, 0, 50, 20}},
    // A single box finds the word anywhere in the value ...
    {"BottomxOnASingleBoxIsBottom", "<singlebox EXPAND='no' ALIGN='bottomx'>" + button(a, 50, 20) + "</singlebox>",
     {0, 100, 50, 20}},
    // ... a box only takes the whole word.
    {"BottomxOnABoxIsTop", "<vbox EXPAND='no' ALIGN='bottomx'>" + button(a, 50, 20) + "</vbox>", {0, 0, 150, 20}},
    {"ExpandWidthLimitsTheChild", "<singlebox EXPANDWIDTH='80' EXPAND='horizontal'>" + button(a, 50, 20) + "</singlebox>",
     {0, 0, 80, 20}},
    {"ExpandBothTakesTheRectangle", "<singlebox>" + button(a, 50, 20) + "</singlebox>", {0, 0, 150, 120}},
};

class DialogAlign : public DialogLayout, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(DialogAlign, PlacesTheChild) {
  open(InWindow(GetParam().tree));
  layoutAtRequest(100, 100);
  EXPECT_EQ(at(A), GetParam().button);
}

INSTANTIATE_TEST_SUITE_P(All, DialogAlign, ::testing::ValuesIn(kAligns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DialogAttributes, NumbersAndLookups) {
  DialogRecord r;
  // The names differ in case and one occurs twice on purpose. $0000F0 is hexadecimal for 240, 12px
  // is read up to its last digit, and an empty value counts as no value, so the caller's default
  // of 5 comes back.
  r.attributes = {{"Color", "$0000F0"}, {"SPACING", "12px"}, {"Empty", ""}, {"color", "1"}};
  EXPECT_EQ(DialogAttributeNumber(r, "COLOR", 0), 240);  // the first of that name, any case
  EXPECT_EQ(DialogAttributeNumber(r, "spacing", 5), 12);
  EXPECT_EQ(DialogAttributeNumber(r, "EMPTY", 5), 5);
  EXPECT_EQ(DialogAttributeNumber(r, "MISSING", 7), 7);
  EXPECT_EQ(GetDialogAttribute(r, "missing"), "");
  // Without a catalog key the literal text is the whole text. Once group and key are set, the
  // catalog's text comes first and the literal is appended, which is how a label gets its colon.
  r.text = ": ";
  EXPECT_EQ(DialogElementText(r), ": ");
  r.catalogGroup = "Find";
  r.catalogKey = "SearchFor";
  EXPECT_EQ(DialogElementText(r), "Search for: ");
}

// A 4-column span from the second of 3 columns covers two; a row span of 0 counts as 1.
TEST_F(DialogLayout, GridSpansAreCutAndRaised) {
  // The first button takes column one, so a span of 4 has two columns left and is cut to them: x
  // is 30 and the width 30 + 30 = 60. The third button then finds the row full and starts the next
  // one at y 10.
  open(InWindow("<gridbox COLUMNS='3' COLSPACING='0' ROWSPACING='0'>" + button(a, 30, 10) +
                button(b, 60, 10, "COLSPAN='4'") + button(c, 30, 10) + "</gridbox>"));
  layoutAtRequest();
  EXPECT_EQ(at(B), QRect(30, 0, 60, 10));
  EXPECT_EQ(at(C), QRect(0, 10, 30, 10));  // the next row: the span took both columns
  // The next tree uses the same window and gadget numbers, so the first dialog is closed before it
  // opens.
  CloseDialog(dialog, nullptr);
  open(InWindow("<gridbox COLUMNS='1' ROWSPACING='0'>" + button(a, 30, 10, "ROWSPAN='0'") + button(b, 30, 10) +
                "</gridbox>"));
  layoutAtRequest();
  // With the span raised to 1 the first button fills one row of 10 pixels, and the second starts
  // right below it.
  EXPECT_EQ(at(B).y(), 10);
}

// ---- boxes -------------------------------------------------------------------------------

TEST_F(DialogLayout, EqualBoxSharesTheRoom) {
  open(InWindow("<hbox EXPAND='equal'>" + button(a, 30, 20) + button(b, 60, 20) + "</hbox>"));
  // Of the 205 pixels, 5 go to the default spacing. The other 200 are halved, whatever the buttons
  // requested.
  layout(205, 20);
  EXPECT_EQ(at(A), QRect(0, 0, 100, 20));
  EXPECT_EQ(at(B), QRect(105, 0, 100, 20));
}

TEST_F(DialogLayout, BoxShrinksInProportionToTheRequests) {
  open(InWindow("<hbox>" + button(a, 100, 20) + button(b, 50, 20) + "</hbox>"));
  // The request is 100 + 5 + 50 = 155. 124 is four fifths of that, so the buttons get 100 x 0.8 =
  // 80 and 50 x 0.8 = 40. The spacing isn't scaled: the second button starts at 80 + 5.
  layout(124, 20);  // the request is 155
  EXPECT_EQ(at(A), QRect(0, 0, 80, 20));
  EXPECT_EQ(at(B), QRect(85, 0, 40, 20));
}

struct SpareCase {
  const char* name;
  const char* attributes;
  int first, second, third;  // y of the three 20-pixel buttons with 100 pixels to spare
  int secondHeight;
};

// Three buttons of 20 with two gaps of 5 request 70 and get 170. Shared out, 100 / 3 gives 33
// whole pixels apiece, so the heights are 53 and the tops 0, 53 + 5 = 58 and 116. With item:2 the
// second button alone grows to 20 + 100 = 120, and the third moves to 25 + 120 + 5 = 150.
const SpareCase kSpares[] = {
    {"YesSharesIt", "", 0, 58, 116, 53},
    {"NoTopKeepsItBelow", "EXPAND='no'", 0, 25, 50, 20},
    {"NoCenterStartsHalfWayDown", "EXPAND='no' ALIGN='center'", 50, 75, 100, 20},
    {"NoBottomStartsAllTheWayDown", "EXPAND='no' ALIGN='bottom'", 100, 125, 150, 20},
    {"ItemTwoTakesIt", "EXPAND='item:2'", 0, 25, 150, 120},
};

class DialogBoxSpare : public DialogLayout, public ::testing::WithParamInterface<SpareCase> {};

TEST_P(DialogBoxSpare, SharesTheSpareRoom) {
  const SpareCase& s = GetParam();
  open(InWindow(std::string("<vbox ") + s.attributes + ">" + button(a, 50, 20) + button(b, 50, 20) + button(c, 50, 20) +
                "</vbox>"));
  layoutAtRequest(0, 100);
  EXPECT_EQ(at(A).y(), s.first);
  EXPECT_EQ(at(B).y(), s.second);
  EXPECT_EQ(at(B).height(), s.secondHeight);
  EXPECT_EQ(at(C).y(), s.third);
}

INSTANTIATE_TEST_SUITE_P(All, DialogBoxSpare, ::testing::ValuesIn(kSpares),
                         [](const auto& info) { return std::string(info.param.name); });

// A folded item child leaves the extra room unused, and folded children add no spacing.
TEST_F(DialogLayout, FoldedItemChildLeavesTheRoomUnused) {
  open(InWindow("<vbox EXPAND='item:2'>" + button(a, 50, 20) + button(b, 50, 20, "FOLDED='yes'") + button(c, 50, 20) +
                "</vbox>"));
  // Two visible buttons and one gap make 20 + 5 + 20 = 45. The folded button counts with neither
  // its height nor a gap.
  EXPECT_EQ(request(), QSize(50, 45));
  layoutAtRequest(0, 100);
  EXPECT_EQ(at(A), QRect(0, 0, 50, 20));
  // The spare 100 pixels belong to the folded item and aren't passed on to the others, so the
  // third button stays right below the first.
  EXPECT_EQ(at(C), QRect(0, 25, 50, 20));
  EXPECT_TRUE(qv::IsGadgetHidden(B));
}

// ---- grids -------------------------------------------------------------------------------

std::string row(int n, int width) {
  // The ids must differ, since a gadget number can stand for just one button in the window. There
  // are fourteen of them, so n must not exceed 14. ReplaceAll has to stay in tenth place, because
  // the equal-width test reads that column through D.
  static const char* ids[] = {"#GADGET_Find_Case", "#GADGET_Find_WholeWord", "#GADGET_Find_SelectionOnly",
                              "#GADGET_Find_AutoWrap", "#GADGET_Find_NoComments", "#GADGET_Find_NoStrings",
                              "#GADGET_Find_FindNext", "#GADGET_Find_FindPrevious", "#GADGET_Find_Replace",
                              "#GADGET_Find_ReplaceAll", "#GADGET_Find_Close", "#GADGET_Find_FindWord",
                              "#GADGET_Find_ReplaceWord", "#GADGET_Find_DoReplace"};
  std::string s;
  for (int i = 0; i < n; ++i) s += button(ids[i], width, 10);
  return s;
}

struct EqualCase {
  const char* name;
  int columns, width;
  // The width one column should get. With ten columns, 109 / 10 = 10.9 is cut to 10. With
  // fourteen, 147 / 14 = 10.5 and 161 / 14 = 11.5 lie halfway and go to the even neighbour, 10 and
  // 12, while 154 / 14 is 11 exactly.
  int share;
};

// The last column of the row is gadget E (the eleventh) only with 14; take the 10th (D).
const EqualCase kEquals[] = {
    {"TenColumnsTruncate", 10, 109, 10},
    {"FourteenColumnsRoundHalfToEvenDown", 14, 147, 10},
    {"FourteenColumnsRoundHalfToEvenUp", 14, 161, 12},
    {"FourteenColumnsWholeShare", 14, 154, 11},
};

class DialogGridEqual : public DialogLayout, public ::testing::WithParamInterface<EqualCase> {};

TEST_P(DialogGridEqual, SharesTheWidth) {
  const EqualCase& q = GetParam();
  open(InWindow("<gridbox COLUMNS='" + std::to_string(q.columns) + "' COLSPACING='0' COLEXPAND='equal'>" +
                row(q.columns, 5) + "</gridbox>"));
  // Called ahead of the layout with its result unused. layoutAtRequest doesn't fit here, because
  // the total width comes from the case and not from the request.
  request();
  dialog->Root()->Resize(0, 0, q.width, 10);
  EXPECT_EQ(at(D).width(), q.share);  // the 10th column
  // Without column spacing, the tenth column starts after nine equal shares; an odd pixel handed
  // to an earlier column would show up here.
  EXPECT_EQ(at(D).x(), 9 * q.share);
}

INSTANTIATE_TEST_SUITE_P(All, DialogGridEqual, ::testing::ValuesIn(kEquals),
                         [](const auto& info) { return std::string(info.param.name); });

struct SpanCase {
  const char* name;
  const char* expand;
  int columns;
  // The columns start at 30 and 40, together 70, and the child over both needs 100, so 30 pixels
  // are missing. yes adds 15 to both: 45 and 55. equal lifts both to 100 / 2 = 50. no adds the 30
  // to the last: 70. item:1 adds them to the first: 60. item:3 names a column outside the span, so
  // the last spanned one takes them.
  int first, second;  // the widths of the two spanned columns
};

// Row 1: 30 and 40 (and 20 in a third column); row 2: a 100-wide child over the first two.
const SpanCase kSpans[] = {
    {"YesSpreadsTheRest", "yes", 2, 45, 55},
    {"EqualRaisesEachToItsShare", "equal", 2, 50, 50},
    {"NoGivesItToTheLast", "no", 2, 30, 70},
    {"ItemInsideTheSpanTakesIt", "item:1", 2, 60, 40},
    {"ItemOutsideTheSpanGivesItToTheLast", "item:3", 3, 30, 70},
};

class DialogGridSpan : public DialogLayout, public ::testing::WithParamInterface<SpanCase> {};

TEST_P(DialogGridSpan, RaisesTheSpannedColumns) {
  const SpanCase& s = GetParam();
  // The third button is there just for three columns. It completes the first row, so that the
  // spanning child begins the second row in both forms of the grid.
  std::string cells = button(a, 30, 10) + button(b, 40, 10) + (s.columns == 3 ? button(c, 20, 10) : "") +
                      button(d, 100, 10, "COLSPAN='2'");
  open(InWindow("<gridbox COLUMNS='" + std::to_string(s.columns) + "' COLSPACING='0' COLEXPAND='" + s.expand + "'>" +
                cells + "</gridbox>"));
  layoutAtRequest();
  EXPECT_EQ(at(A).width(), s.first);
  EXPECT_EQ(at(B), QRect(s.first, 0, s.second, 10));
  // The child that spans must be exactly as wide as its two columns together, 100 in these cases.
  EXPECT_EQ(at(D).width(), s.first + s.second);
}

INSTANTIATE_TEST_SUITE_P(All, DialogGridSpan, ::testing::ValuesIn(kSpans),
                         [](const auto& info) { return std::string(info.param.name); });

// The test measures take 8 pixels for a character, so ten characters make the first column 80
// wide. After the text shrinks to two, the column still keeps 80, and the window stays at 80 + 30
// = 110. Without this rule the other columns would jump about whenever a text changes.
TEST_F(DialogLayout, GridColumnNeverNarrows) {
  open(InWindow("<gridbox COLSPACING='0'><text id='#GADGET_Find_FindWord' text='abcdefghij'/>" + button(a, 30, 16) +
                "</gridbox>"));
  dialog->SizeUpdate();
  EXPECT_EQ(at(A).x(), 80);
  qv::SetGadgetText(534, "ab");
  dialog->SizeUpdate();
  EXPECT_EQ(at(A).x(), 80);
  EXPECT_EQ(qv::WindowWidth(7), 110);
}

// ---- the kinds' requests -----------------------------------------------------------------

struct RequestCase {
  const char* name;
  std::string tree;
  // What the tree asks for before it is given any room; no layout takes place in these cases.
  QSize request;
};

// The numbers come from fixed test measures: a text line is 16 high and a character 8 wide, so abc
// needs 24 x 16. A container border adds 1 on each side, a frame 4 at the sides and bottom and 10
// or 14 at the top. A scroll area adds 22 across its scrolling direction, a panel 4 and 22. The
// splitter adds its bar between the sides: 50 + 4 + 30 = 84, or 20 + 7 + 60 = 87 with the thick
// one.
const RequestCase kRequests[] = {
    {"MinWidthMinusOneRequestsNoWidth", "<button minwidth='-1' text='abc'/>", {0, 16}},
    {"MinWidthZeroRequestsTheNaturalWidth", "<button minwidth='0' text='abc'/>", {24, 16}},
    {"MinimumAboveTheNaturalSize", "<button minwidth='40' minheight='30' text='abc'/>", {40, 30}},
    // 4 + 16 x 6 = 100 is short of 110: one more line.
    {"ListRoundsUpToWholeLines", "<listview minheight='110'/>", {0, 116}},
    {"ListOfWholeLinesStays", "<listview minheight='100'/>", {0, 100}},
    {"ContainerWithoutBorder", "<container MARGIN='0'>" + button(a, 50, 20) + "</container>", {50, 20}},
    {"ContainerFlatBorder", "<container flags='1' MARGIN='0'>" + button(a, 50, 20) + "</container>", {52, 22}},
    {"ContainerOtherBorder", "<container flags='4' MARGIN='0'>" + button(a, 50, 20) + "</container>", {52, 22}},
    {"FrameWithCaption", "<frame text='x' MARGIN='0'>" + button(a, 50, 20) + "</frame>", {58, 20 + 14 + 4}},
    {"FrameWithoutCaption", "<frame MARGIN='0'>" + button(a, 50, 20) + "</frame>", {58, 20 + 10 + 4}},
    {"ScrollAreaVertical", "<scrollarea SCROLLING='vertical' MARGIN='0' minheight='40'>" + button(a, 50, 20) + "</scrollarea>",
     {72, 40}},
    {"ScrollAreaHorizontal", "<scrollarea SCROLLING='horizontal' MARGIN='0' minwidth='40'>" + button(a, 50, 20) +
                                 "</scrollarea>",
     {40, 42}},
    {"ScrollAreaBoth", "<scrollarea minwidth='30' minheight='40'>" + button(a, 50, 20) + "</scrollarea>", {30, 40}},
    {"PanelOfTabs",
     "<panel><tab MARGIN='0'>" + button(a, 50, 20) + "</tab><tab MARGIN='0'>" + button(b, 30, 60) + "</tab></panel>",
     {54, 60 + 20 + 2}},
    {"MultiBoxTakesTheLargest", "<multibox>" + button(a, 50, 20) + button(b, 30, 60) + "</multibox>", {50, 60}},
    {"SplitterSideBySide", "<splitter flags='vertical'>" + button(a, 50, 20) + button(b, 30, 60) + "</splitter>",
     {84, 60}},
    {"SplitterThickSeparator", "<splitter flags='separator'>" + button(a, 50, 20) + button(b, 30, 60) + "</splitter>",
     {50, 87}},
};

class DialogRequest : public DialogLayout, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(DialogRequest, Asks) {
  open(InWindow(GetParam().tree));
  EXPECT_EQ(request(), GetParam().request);
}

INSTANTIATE_TEST_SUITE_P(All, DialogRequest, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

// A panel's tabs are laid out in its page; a frame's child inside its border.
TEST_F(DialogLayout, PanelAndFramePlaceTheirChildren) {
  // The frame is the wider of the two at 50 + 8 = 58, so the panel is stretched to 58 as well. Its
  // page is 4 narrower, which gives the button in the tab 54.
  open(InWindow("<vbox SPACING='0'><panel id='#GADGET_Find_FindWord'><tab MARGIN='0'>" + button(a, 50, 20) +
                "</tab></panel><frame text='x' MARGIN='0'>" + button(b, 50, 20) + "</frame></vbox>"));
  layoutAtRequest();
  // The position counts from the corner of the tab's page, whereas the button in the frame is
  // placed in the window's coordinates, below the panel's 42 pixels and the caption's 14.
  EXPECT_EQ(at(A), QRect(0, 0, 54, 20));  // the whole page
  EXPECT_EQ(at(534).size(), QSize(58, 42));
  EXPECT_EQ(at(B), QRect(4, 42 + 14, 50, 20));
}

// A plain text sits 2 pixels lower when it has the room; a bordered one does not.
TEST_F(DialogLayout, TextIsShiftedUnlessBordered) {
  open(InWindow("<hbox><text id='#GADGET_Find_FindWord' text='ab'/><text id='#GADGET_Find_ReplaceWord' text='ab' "
                "flags='border'/>" + button(a, 10, 30) + "</hbox>"));
  layoutAtRequest();
  // The button makes the row 30 high. The plain text gives up 2 of them at the top and keeps its
  // lower edge: 2 + 28 = 30. The bordered one takes the full height and starts after 16 + 5
  // pixels.
  EXPECT_EQ(at(534), QRect(0, 2, 16, 28));
  EXPECT_EQ(at(535), QRect(21, 0, 16, 30));
}

// Moving the separator resizes the first side; both sides are laid out again at once.
TEST_F(DialogLayout, SplitterLaysOutItsSidesWhenTheSeparatorMoves) {
  // The window's minimum width leaves room to spare. How the splitter divides it isn't fixed here:
  // the test asks merely for at least the requested widths and then compares with what it read.
  open(InWindow("<splitter id='#GADGET_Find_FindWord' flags='vertical'>" + button(a, 50, 20) + button(b, 30, 20) +
                "</splitter>", "minwidth='200' minheight='40'"));
  const int first = at(A).width(), second = at(B).width();
  EXPECT_GE(first, 50);
  EXPECT_GE(second, 30);
  EXPECT_EQ(at(A).height(), 40);
  // The state of a splitter is the place of its separator, here the width of the first side. No
  // layout call follows, so the new widths below must come from the move itself.
  qv::SetGadgetState(534, first + 20);
  EXPECT_EQ(at(A).width(), first + 20);
  EXPECT_EQ(at(B).width(), second - 20);
}

// A scroll area scrolling one way lays its child out in the inner size it sets.
TEST_F(DialogLayout, ScrollAreaSetsItsInnerSize) {
  open(InWindow("<scrollarea id='#GADGET_Find_FindWord' SCROLLING='vertical' MARGIN='0' INNERHEIGHT='300' "
                "minheight='100'>" + button(a, 50, 20) + "</scrollarea>"));
  // The area requests 50 + 22 = 72, and 28 more make it 100. Along the fixed direction the inner
  // width follows the outer one, less 22. Along the scrolling direction it is INNERHEIGHT, so the
  // button becomes 300 high in an area of 100.
  layoutAtRequest(28, 0);
  EXPECT_EQ(qv::GetGadgetAttribute(534, qv::AttributeInnerWidth), 100 - 22);
  EXPECT_EQ(qv::GetGadgetAttribute(534, qv::AttributeInnerHeight), 300);
  EXPECT_EQ(at(A), QRect(0, 0, 78, 300));
}

// ---- folding and updates -----------------------------------------------------------------

TEST_F(DialogLayout, UnfoldingAnOuterElementKeepsAFoldedInnerOneHidden) {
  open(InWindow("<vbox name='OUTER'>" + button(a, 50, 20) + button(b, 50, 20, "FOLDED='yes' name='INNER'") + "</vbox>"));
  // Names are found in any case: the element is called OUTER here and INNER below. Folding hides
  // the gadgets inside and fits the window to what is left, so its height drops to 0 at once.
  dialog->Fold("outer", 1);
  EXPECT_TRUE(qv::IsGadgetHidden(A));
  EXPECT_EQ(qv::WindowHeight(7), 0);
  dialog->Fold("outer", 0);
  EXPECT_FALSE(qv::IsGadgetHidden(A));
  // An element keeps its own folded state while an outer one is folded. Opening the outer box must
  // not show what was folded by itself, hence a height of 20 and not 45.
  EXPECT_TRUE(qv::IsGadgetHidden(B));
  EXPECT_EQ(qv::WindowHeight(7), 20);
  dialog->Fold("Inner", 0);
  EXPECT_FALSE(qv::IsGadgetHidden(B));
  EXPECT_EQ(qv::WindowHeight(7), 45);
  EXPECT_EQ(dialog->Gadget("inner"), B);
  // 0 is the answer for a name that no element has, so callers can test the result before using
  // it.
  EXPECT_EQ(dialog->Gadget("none"), 0);
}

struct UpdateCase {
  const char* name;
  const char* windowAttributes;
  QSize after;  // the window opened at 80 x 16, made 300 x 100 by the user; then the text needs 160 x 16
};

// The request after the change is 160 x 16. A fixed window goes back to exactly that, even though
// it gets smaller. A resizable one keeps the user's 300 x 100, and FORCESIZE changes nothing here
// because the window is already larger than the request.
const UpdateCase kUpdates[] = {
    {"FixedWindowTakesItsRequest", "", {160, 16}},
    {"ResizableKeepsTheUsersSize", "flags='sizebox'", {300, 100}},
    {"ResizableForceSizeGrowsToTheRequest", "flags='sizebox' FORCESIZE='yes'", {300, 100}},
};

class DialogSizeUpdate : public DialogLayout, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(DialogSizeUpdate, AfterTheTextGrew) {
  open(InWindow("<text id='#GADGET_Find_FindWord' text='abcdefghij'/>", GetParam().windowAttributes));
  // Makes sure of the starting point: ten characters at 8 pixels. If the opening size were wrong,
  // the sizes checked later would prove nothing.
  EXPECT_EQ(qv::WindowWidth(7), 80);
  qv::ResizeWindow(7, qv::Ignore, qv::Ignore, 300, 100);
  qv::SetGadgetText(534, QString(20, 'x'));
  dialog->SizeUpdate();
  EXPECT_EQ(QSize(qv::WindowWidth(7), qv::WindowHeight(7)), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(All, DialogSizeUpdate, ::testing::ValuesIn(kUpdates),
                         [](const auto& info) { return std::string(info.param.name); });

// FORCESIZE grows a resizable window that the user made smaller than the new request.
TEST_F(DialogLayout, ForceSizeGrowsASmallerWindow) {
  open(InWindow("<text id='#GADGET_Find_FindWord' text='abcdefghij'/>", "flags='sizebox' FORCESIZE='yes'"));
  // Twenty characters need 160 pixels, twice the width the window opened with. The gadget must
  // grow along with the window, not just the frame around it.
  qv::SetGadgetText(534, QString(20, 'x'));
  dialog->SizeUpdate();
  EXPECT_EQ(qv::WindowWidth(7), 160);
  EXPECT_EQ(at(534).width(), 160);
}

// ---- placement ---------------------------------------------------------------------------

// No record, or one without a position, centres on the (fake) 1000 x 800 screen.
TEST_F(DialogLayout, OpensCentredWithoutAPlace) {
  // x alone is unset. The usable y of 30 must be ignored along with it, and the remembered 500 x
  // 500 doesn't count because the window can't be resized.
  WindowGeometry unset{-1, 30, 500, 500, 0};
  // The cast gives both list entries the same pointer type, without which the list's element type
  // could not be deduced.
  for (WindowGeometry* g : {static_cast<WindowGeometry*>(nullptr), &unset}) {
    open(InWindow(button(a, 200, 100)), g);
    // Half of what the screen has left: (1000 - 200) / 2 = 400 across and (800 - 100) / 2 = 350
    // down. The fake screen's windows have no frame to allow for.
    EXPECT_EQ(qv::WindowX(7), 400);
    EXPECT_EQ(qv::WindowY(7), 350);
    EXPECT_EQ(qv::WindowWidth(7), 200);  // a fixed window keeps its request
    CloseDialog(dialog, nullptr);
  }
}

// A resizable window takes a smaller remembered size unless FORCESIZE says no.
TEST_F(DialogLayout, RememberedSizeOfAResizableWindow) {
  WindowGeometry g{50, 60, 150, 80, 0};
  open(InWindow(button(a, 200, 100), "flags='sizebox'"), &g);
  EXPECT_EQ(QRect(qv::WindowX(7), qv::WindowY(7), qv::WindowWidth(7), qv::WindowHeight(7)), QRect(50, 60, 150, 80));
  CloseDialog(dialog, nullptr);
  // The same record with 150 x 80 is used again. FORCESIZE takes the request as the lower limit
  // for both directions, so the window opens at 200 x 100.
  open(InWindow(button(a, 200, 100), "flags='sizebox' FORCESIZE='yes'"), &g);
  EXPECT_EQ(QSize(qv::WindowWidth(7), qv::WindowHeight(7)), QSize(200, 100));
}

// A window that can be maximised opens maximised again; closing it keeps the normal place.
TEST_F(DialogLayout, MaximisedStateComesBackAndKeepsTheNormalPlace) {
  WindowGeometry g{50, 60, 150, 80, kMaximizedState};
  open(InWindow(button(a, 200, 100), "flags='sizebox|maximize'"), &g);
  EXPECT_EQ(qv::GetWindowState(7), qv::WindowMaximized);
  // The layout must have run for the maximised size, not for the request or the remembered 150 x
  // 80.
  EXPECT_EQ(at(A).size(), QSize(qv::WindowWidth(7), qv::WindowHeight(7)));
  CloseDialog(dialog, &g);
  EXPECT_EQ(g.IsMaximized, kMaximizedState);
  // The record still holds the place from before, not the size of the maximised window, so that a
  // later return to the normal state has somewhere to go.
  EXPECT_EQ(g.width, 150);
  EXPECT_EQ(g.x, 50);
  // The record says maximised, but this window lacks the maximize flag and must open in its normal
  // state.
  open(InWindow(button(a, 200, 100), "flags='sizebox'"), &g);
  EXPECT_EQ(qv::GetWindowState(7), qv::WindowNormal);
}

TEST_F(DialogLayout, FileMonitorFitsALongMessage) {
  bytes.clear();
  // Opens the description with dialog number 14, filemonitor.xml, instead of a tree written in the
  // test. Its window is number 26.
  dialog = OpenDialogWindow(14, 0, nullptr);
  ASSERT_TRUE(dialog);
  const int before = qv::WindowWidth(26);
  // 200 characters at 8 pixels make a message 1600 wide, more than the fake screen's 1000.
  qv::SetGadgetText(527, QString(200, 'm'));
  dialog->SizeUpdate();
  EXPECT_GT(qv::WindowWidth(26), before);
  // Window margin 10, single box margin 10 on each side.
  EXPECT_EQ(qv::WindowWidth(26), 1600 + 40);
  EXPECT_EQ(at(527).width(), 1600);
}

TEST_F(DialogLayout, LanguageUpdateKeepsTheComboSelection) {
  open(InWindow("<combobox id='#GADGET_Find_FindWord'><item lang='Find:FindNext'/><item text='b'/>"
                "<item lang='Misc:Close'/></combobox>", "lang='Find:FindTitle'"));
  ASSERT_EQ(qv::CountGadgetItems(534), 3);
  // The language itself doesn't change in this test. The item and the title are overwritten by
  // hand instead, so that finding the catalog's texts again proves that the update wrote them.
  qv::SetGadgetItemText(534, 2, "changed");
  qv::SetGadgetState(534, 2);
  qv::SetWindowTitle(7, "x");
  dialog->LanguageUpdate();
  // Rewriting the items could drop the selection or move it, so it is checked along with the
  // texts. Item 2 is counted with the plain text item between the two catalog ones.
  EXPECT_EQ(qv::GetGadgetState(534), 2);
  EXPECT_EQ(qv::GetGadgetItemText(534, 2), Language("Misc", "Close"));
  EXPECT_EQ(qv::GetGadgetItemText(534, 0), Language("Find", "FindNext"));
  EXPECT_EQ(qv::GetWindowTitle(7), Language("Find", "FindTitle"));
}

}  // namespace
}  // namespace tw::ide
