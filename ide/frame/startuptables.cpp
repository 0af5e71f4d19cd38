/*
 * Holds constant start-up data and hands it out as read-only spans. The action, toolbar, block and
 * tool spans view constants with static storage, so callers get no copy and may keep them for the
 * whole run. The tables are tied by their name keys, which the toolbar shares with the actions,
 * and by row order, which callers count from 1. ActionRowOfMenuItem turns a menu number into such
 * a row. The high-contrast colours have no table here and are taken from the colour schemes.
 */
#include "startuptables.h"

#include "colors.h"

namespace tw::ide {
namespace {

// The menu numbers have gaps (14, 23, 59, 62 to 67 and 69 to 84), so a row can't be worked out
// from a number: item 24 sits in row 23 and item 101 in row 77. A row inserted in the middle moves
// the row number of those after it.
constexpr ActionRow kActions[] = {
    {0, "Menu:New"}, {1, "Menu:Open"}, {2, "Menu:Save"}, {3, "Menu:SaveAs"}, {4, "Menu:SaveAll"},
    {5, "Menu:Reload"}, {6, "Menu:Close"}, {7, "Menu:CloseAll"}, {8, "Menu:DiffCurrent"},
    {9, "Menu:EncodingPlain"}, {10, "Menu:EncodingUtf8"}, {11, "Menu:NewlineWindows"},
    {12, "Menu:NewlineLinux"}, {13, "Menu:NewlineMacOS"}, {15, "Menu:Preferences"},
    {16, "Menu:EditHistory"}, {17, "Menu:Quit"}, {18, "Menu:Undo"}, {19, "Menu:Redo"}, {20, "Menu:Cut"},
    {21, "Menu:Copy"}, {22, "Menu:Paste"}, {24, "Menu:InsertComment"}, {25, "Menu:RemoveComment"},
    {26, "Menu:AutoIndent"}, {27, "Menu:SelectAll"}, {28, "Menu:Goto"}, {29, "Menu:JumpToKeyword"},
    {30, "Menu:LastViewedLine"}, {31, "Menu:ToggleThisFold"}, {32, "Menu:ToggleFolds"},
    {33, "Menu:AddMarker"}, {34, "Menu:JumpToMarker"}, {35, "Menu:ClearMarkers"}, {36, "Menu:Find"},
    {37, "Menu:FindNext"}, {38, "Menu:FindPrevious"}, {39, "Menu:FindInFiles"}, {40, "Menu:Replace"},
    {41, "Menu:NewProject"}, {42, "Menu:OpenProject"}, {43, "Menu:CloseProject"},
    {44, "Menu:ProjectOptions"}, {45, "Menu:AddProjectFile"}, {46, "Menu:RemoveProjectFile"},
    {47, "Menu:OpenProjectFolder"}, {48, "Menu:NewForm"}, {49, "Menu:FormSwitch"},
    {50, "Menu:FormDuplicate"}, {51, "Menu:FormImageManager"}, {52, "Menu:Compile"}, {53, "Menu:RunExe"},
    {54, "Menu:SyntaxCheck"}, {55, "Menu:DebuggerCompile"}, {56, "Menu:NoDebuggerCompile"},
    {57, "Menu:RestartCompiler"}, {58, "Menu:CompilerOptions"}, {60, "Menu:BuildAllTargets"},
    {61, "Menu:Debugger"}, {68, "Menu:Kill"}, {85, "Menu:VisualDesigner"}, {86, "Menu:StructureViewer"},
    {87, "Menu:FileViewer"}, {88, "Menu:VariableViewer"}, {89, "Menu:ColorPicker"}, {90, "Menu:AsciiTable"},
    {91, "Menu:Explorer"}, {92, "Menu:ProcedureBrowser"}, {93, "Menu:Issues"}, {94, "Menu:ProjectPanel"},
    {95, "Menu:Templates"}, {96, "Menu:Diff"}, {97, "Menu:WebView"}, {98, "Menu:AddTools"},
    {99, "Menu:Help"}, {100, "Menu:UpdateCheck"}, {101, "Menu:About"},
};
// Adding or dropping an action stops the build here until the count, which the header also states,
// is changed with it.
static_assert(std::size(kActions) == 77);

// The entries Stop, Run, Step, StepOver and StepOut have no row in the action table, so a search
// for a toolbar name there must cope with finding nothing.
constexpr ToolbarEntry kToolbar[] = {
    {"Menu:New", "Menu:New"}, {"Menu:Open", "Menu:Open"}, {"Menu:Save", "Menu:Save"}, {"Separator", ""},
    {"Menu:Close", "Menu:Close"}, {"Separator", ""}, {"Menu:Cut", "Menu:Cut"}, {"Menu:Copy", "Menu:Copy"},
    {"Menu:Paste", "Menu:Paste"}, {"Separator", ""}, {"Menu:Undo", "Menu:Undo"}, {"Menu:Redo", "Menu:Redo"},
    {"Separator", ""}, {"Menu:Compile", "Menu:Compile"}, {"Menu:CompilerOptions", "Menu:CompilerOptions"},
    {"Separator", ""}, {"Menu:Debugger", "Menu:Debugger"}, {"Menu:Stop", "Menu:Stop"}, {"Menu:Run", "Menu:Run"},
    {"Menu:Step", "Menu:Step"}, {"Menu:StepOver", "Menu:StepOver"}, {"Menu:StepOut", "Menu:StepOut"},
    {"Menu:Kill", "Menu:Kill"},
};
// Gaps count as entries: 18 buttons and 5 separators.
static_assert(std::size(kToolbar) == 23);

// The macro-error window's block matcher reads the rows in this order.
constexpr BlockKeyword kBlocks[] = {
    {"If", "EndIf", 0, 1, 0, 0},
    {"Else", "", -1, 1, 0, 0},
    {"ElseIf", "", -1, 1, 0, 0},
    {"EndIf", "If", -1, 0, 0, 0},
    {"Select", "EndSelect", 0, 2, 0, 0},
    {"Case", "", -1, 1, 0, 0},
    {"Default", "", -1, 1, 0, 0},
    {"EndSelect", "Select", -2, 0, 0, 0},
    {"CompilerIf", "CompilerEndIf", 0, 1, 0, 0},
    {"CompilerElse", "", -1, 1, 0, 0},
    {"CompilerElseIf", "", -1, 1, 0, 0},
    {"CompilerEndIf", "CompilerIf", -1, 0, 0, 0},
    {"CompilerSelect", "CompilerEndSelect", 0, 2, 0, 0},
    {"CompilerCase", "", -1, 1, 0, 0},
    {"CompilerDefault", "", -1, 1, 0, 0},
    {"CompilerEndSelect", "CompilerSelect", -2, 0, 0, 0},
    {"Macro", "EndMacro", 0, 1, 1, 0},
    {"EndMacro", "Macro", -1, 0, 0, 1},
    {"With", "EndWith", 0, 1, 0, 0},
    {"EndWith", "With", -1, 0, 0, 0},
    {"Import", "EndImport", 0, 1, 1, 0},
    {"ImportC", "EndImport", 0, 1, 1, 0},
    {"EndImport", "Import,ImportC", -1, 0, 0, 1},
    {"Interface", "EndInterface", 0, 1, 1, 0},
    {"EndInterface", "Interface", -1, 0, 0, 1},
    {"Structure", "EndStructure", 0, 1, 1, 0},
    {"EndStructure", "Structure", -1, 0, 0, 1},
    {"Enumeration", "EndEnumeration", 0, 1, 1, 0},
    {"EnumerationBinary", "EndEnumeration", 0, 1, 1, 0},
    {"EndEnumeration", "Enumeration,EnumerationBinary", -1, 0, 0, 1},
    {"StructureUnion", "EndStructureUnion", 0, 1, 0, 0},
    {"EndStructureUnion", "StructureUnion", -1, 0, 0, 0},
    {"DataSection", "EndDataSection", 0, 1, 1, 0},
    {"EndDataSection", "DataSection", -1, 0, 0, 1},
    {"For", "Next", 0, 1, 0, 0},
    {"ForEach", "Next", 0, 1, 0, 0},
    {"Next", "For,ForEach", -1, 0, 0, 0},
    {"Repeat", "Until,ForEver", 0, 1, 0, 0},
    {"Until", "Repeat", -1, 0, 0, 0},
    {"ForEver", "Repeat", -1, 0, 0, 0},
    {"While", "Wend", 0, 1, 0, 0},
    {"Wend", "While", -1, 0, 0, 0},
    {"Procedure", "EndProcedure", 0, 1, 1, 0},
    {"ProcedureC", "EndProcedure", 0, 1, 1, 0},
    {"ProcedureCDLL", "EndProcedure", 0, 1, 1, 0},
    {"ProcedureDLL", "EndProcedure", 0, 1, 1, 0},
    {"EndProcedure", "Procedure,ProcedureC,ProcedureDLL,ProcedureCDLL", -1, 0, 0, 1},
    {"HeaderSection", "EndHeaderSection", 0, 1, 1, 0},
    {"EndHeaderSection", "HeaderSection", -1, 0, 0, 1},
};
// The indentation changes of a block must cancel out. With Select at level 0, its after of 2 puts
// the next line at 2; Case steps back by 1 to level 1 and its body returns to 2; EndSelect takes
// off 2 and stands at 0 again, under Select. A new opener needs a closer whose before undoes its
// after, and the two must name each other as partners.
static_assert(std::size(kBlocks) == 49);

// The operations of a tool that lives in the panel and needs destroying.
constexpr std::uint32_t kPanelSlots = SlotCreate | SlotDestroy | SlotResize | SlotEvents;
// The six operations of a page in the preferences window. Loading and saving are left out because
// a tool can have them without a page, as ColorPicker does. These six, the four panel operations
// and those two make up AllToolSlots.
constexpr std::uint32_t kPreferencePageSlots = SlotPreferenceStart | SlotPreferenceApply | SlotPreferenceCreate |
                                               SlotPreferenceDestroy | SlotPreferenceEvents | SlotPreferenceChanged;

// Two flags repeat what the operation bits say and must change with them: needPreferences is 1
// where the load and save bits are set, and needDestroy is 1 where SlotDestroy is set. Explorer
// shows the second case, with needDestroy 0 and SlotDestroy masked out of the full set.
constexpr ToolRegistration kTools[] = {
    {"AsciiTable", "AsciiTable", "AsciiTable", 1, 0, 0, 0, 0, 0, 0, 0,
     SlotCreate | SlotResize | SlotEvents | SlotPreferenceLoad | SlotPreferenceSave},
    {"Explorer", "Explorer", "Explorer", 1, 1, 320, 145, 0, 3, 0, 0, AllToolSlots & ~SlotDestroy},
    {"ProjectPanel", "ProjectPanelShort", "ProjectPanelLong", 0, 0, 0, 0, 1, 2, 0, 0, kPanelSlots},
    {"ColorPicker", "ColorPicker", "ColorPicker", 1, 0, 0, 0, 1, 0, 200, 480,
     kPanelSlots | SlotPreferenceLoad | SlotPreferenceSave},
    {"ProcedureBrowser", "ProcedureBrowserShort", "ProcedureBrowserLong", 1, 1, 320, 120, 1, 1, 0, 0, AllToolSlots},
    {"VariableViewer", "VariableViewerShort", "VariableViewerLong", 1, 1, 320, 200, 1, 0, 0, 0, AllToolSlots},
    {"HelpTool", "HelpToolShort", "HelpToolLong", 0, 1, 320, 80, 1, 0, 0, 0, kPanelSlots | kPreferencePageSlots},
    {"Issues", "IssuesShort", "IssuesLong", 0, 0, 0, 0, 1, 0, 0, 0, kPanelSlots},
    {"WebView", "WebViewShort", "WebViewLong", 0, 0, 0, 0, 1, 5, 0, 0, kPanelSlots | kPreferencePageSlots},
    {"Templates", "TemplatesShort", "TemplatesLong", 1, 1, 320, 80, 1, 0, 220, 200, AllToolSlots},
};
static_assert(std::size(kTools) == 10);


}  // namespace

std::span<const ActionRow> ActionTable() { return kActions; }

// Searches from the front and returns the index plus one, which frees 0 to mean no row. Menu item
// 0 is a real entry and gives row 1, item 15 gives row 15, item 24 gives row 23, and item 14 gives
// 0.
int ActionRowOfMenuItem(int menuItem) {
  for (std::size_t i = 0; i < std::size(kActions); ++i)
    if (kActions[i].menuItem == menuItem) return int(i) + 1;
  return 0;
}

std::span<const ToolbarEntry> DefaultToolbarLayout() { return kToolbar; }
std::span<const BlockKeyword> BlockKeywordTable() { return kBlocks; }
std::span<const ToolRegistration> RegisteredToolTable() { return kTools; }
// The built-in accessibility scheme's table.
std::span<const int> HighContrastColors() {
  // The scheme is picked by its place, so reordering the built-in schemes changes which colours
  // this returns. The span takes kColorCount values unchecked, so the scheme must hold at least
  // that many.
  return std::span<const int>(BuiltInColorSchemes()[2].Colors.data(), kColorCount);
}

}  // namespace tw::ide
