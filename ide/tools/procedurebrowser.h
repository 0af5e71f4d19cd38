// The procedure browser's window-free half: the entries of a scan result, their order, the
// filter, the rows' texts and colours, the caret rule that picks the marked entry, and the
// tool's settings.
#pragma once
#include "parserdata.h"

#include <QString>
#include <vector>

namespace tw::ide {

struct IssueDefinition;
class PreferenceFile;

enum ProcedureEntryType { EntryProcedure = 0, EntryMacro = 1, EntryMarker = 2, EntryIssue = 3 };

struct ProcedureEntry {
  QString name;
  int line = 0;  // 1-based
  int type = EntryProcedure;
  QString text;
  int endLine = 0;  // 0: no end found
  // Whether the entry's line lies inside some procedure, or inside some procedure or macro
  // (made with the list, so the caret rule stays linear).
  bool inProcedure = false;
  bool inBlock = false;
};

struct ProcedureColor {
  QString name;
  int backColor = -1;
  int frontColor = -1;
};

// Group "ProcedureBrowser".
struct ProcedureBrowserSettings {
  int Sort = 0;
  int Prototype = 0;
  int Multicolor = 1;
  int HideModuleName = 0;
  int HighlightProcedure = 1;
  int HighlightTimer = 1000;
  int ScrollProcedure = 1;
  int EnableFolding = 0;
  int SwitchButtons = 0;
};
ProcedureBrowserSettings& procedureBrowserSettings();
// Kept for the whole run.
std::vector<ProcedureColor>& ProcedureColors();
void LoadProcedureBrowserPreferences(const PreferenceFile& file);
void SaveProcedureBrowserPreferences(PreferenceFile& file);

// The walk over the scan result; the issue items count by their definitions' InBrowser.
std::vector<ProcedureEntry> CollectProcedureEntries(const ParserData& data, const ProcedureBrowserSettings& s,
                                                    const std::vector<IssueDefinition>& issues);
// Stable: equal entries keep their order.
void SortProcedureEntries(std::vector<ProcedureEntry>& entries, int sort);
void FilterProcedureEntries(std::vector<ProcedureEntry>& entries, const QString& filter);
// Collect, sort and (when filter is not empty) filter.
std::vector<ProcedureEntry> ProcedureBrowserEntries(const ParserData& data, const ProcedureBrowserSettings& s,
                                                    const std::vector<IssueDefinition>& issues, const QString& filter);
QString ProcedureRowText(const ProcedureEntry& e, bool prototype);

// The entry the caret line (1-based) belongs to; -1 none.
int FindCaretEntry(const std::vector<ProcedureEntry>& entries, int line, int sort);

// What a timer tick or a pick asks of the list.
struct HighlightChange {
  bool changed = false;  // nothing to do otherwise
  int mark = -1;         // row to give the selection colours; -1 unmark
  int unmark = -1;       // row to give its normal colours again
  bool scroll = false;   // select and deselect `mark` to bring it into view
  bool colourButtons = false;
};
// The marking state between ticks.
class ProcedureHighlight {
 public:
  // After every rebuild of the list: the re-selected row (-1 none).
  void Rebuilt(int reselected) {
    lastCaretMarked_ = reselected;
    force_ = true;
  }
  void Force() { force_ = true; }
  void Reset() { *this = ProcedureHighlight(); }
  int Marked() const { return marked_; }
  int MarkedType() const { return markedType_; }
  // index >= 0: that entry (a pick); else the entry of `line`, or of caretLine when line is -1.
  HighlightChange Update(const std::vector<ProcedureEntry>& entries, const ProcedureBrowserSettings& s, int caretLine,
                         int index = -1, int type = -1, int line = -1);

 private:
  int marked_ = -1, markedType_ = -1;
  int lastCaretMarked_ = -1;
  int lastLine_ = -1;
  bool force_ = false;
};

// The colours a row is drawn with (text, background).
struct ProcedureRowColors {
  int front = 0, back = 0;
  friend bool operator==(const ProcedureRowColors&, const ProcedureRowColors&) = default;
};
struct ProcedurePalette {
  int front = 0, back = 0xFFFFFF;
  int marker = 0;  // text of marker rows
  int selectionFront = 0xFFFFFF, selectionBack = 0x800000;
};
// showModules: the names carry the module prefix (colours match after the first "::").
std::vector<ProcedureRowColors> ProcedureRowColours(const std::vector<ProcedureEntry>& entries,
                                                    const std::vector<ProcedureColor>& colours,
                                                    const ProcedurePalette& palette, bool showModules, int marked);
// The name a colour is kept under: after the first "::" when module names are shown.
QString ProcedureColorName(const QString& entryName, bool showModules);

// Every entry with ctrl, else only procedures; with shift their texts; each line ends CR LF.
QString ProcedureNamesText(const std::vector<ProcedureEntry>& entries, bool ctrl, bool shift);

}  // namespace tw::ide
