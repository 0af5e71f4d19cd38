/*
 * Runs a text search over a folder from one window and lists the hits in another, where a double
 * click opens the file. The search runs inside the event handler of the Find button and handles
 * further events from its flush callback, so the handlers here can be entered while StartSearch is
 * still on the stack. They steer it through the shared GrepState: Stop or closing either window
 * sets abort, which the search polls. Hits pass from AddRow through a pending list into the list
 * gadget in batches. The host, with its preferences, must be set before a window can open.
 */
#include "grepwindow.h"

#include "catalog.h"
#include "dialogwindow.h"
#include "encoding.h"
#include "filenames.h"
#include "findinfiles.h"
#include "keywords.h"
#include "numbers.h"
#include "operations.h"
#include "preferences.h"
#include "project.h"
#include "qv.h"
#include "sourceeditor.h"
#include "ui_utilities.h"
#include "windowgeometry.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QListView>
#include <memory>
#include <utility>
#include <vector>

namespace tw::ide {
namespace {

struct GrepState {
  GrepHost host;
  std::unique_ptr<DialogWindow> search, output;
  bool running = false;
  // Only a request: the search ends when it next polls this, so running can stay true for a while
  // after either window has closed.
  bool abort = false;
  std::int64_t hits = 0;
  QString root;
  // What each hit row of the list points at, by the row's item data (index + 1; 0 for the
  // information lines), so that a path holding ": " still opens its own file.
  std::vector<std::pair<QString, std::int64_t>> targets;
  // Lines found but not yet in the list: they go in at most every kShowEveryMs while the
  // search runs, since the list lays out all its rows again after each addition.
  std::vector<std::pair<QString, std::intptr_t>> pending;
  // Restarted by each ShowPendingLines, even one that had nothing to show.
  QElapsedTimer sinceShown;
};
constexpr int kShowEveryMs = 100;
GrepState& grep() {
  static GrepState state;
  return state;
}

// Both tests are needed: the layer can close a window by itself, which leaves the pointer set with
// no window behind it.
bool searchOpen() { return grep().search && qv::IsWindow(WINDOW_Grep); }
bool outputOpen() { return grep().output && qv::IsWindow(WINDOW_GrepOutput); }

struct OptionBox {
  int gadget;
  int Preferences::*field;
};
// This table drives loading, storing and disabling alike, so an option added here is covered by
// all three; StartSearch still has to copy it into GrepOptions.
const OptionBox kOptionBoxes[] = {
    {GADGET_Grep_MatchCase, &Preferences::GrepCaseSensitive}, {GADGET_Grep_WholeWord, &Preferences::GrepWholeWord},
    {GADGET_Grep_NoComments, &Preferences::GrepNoComments},   {GADGET_Grep_NoStrings, &Preferences::GrepNoStrings},
    {GADGET_Grep_Recurse, &Preferences::GrepRecurse},
};

struct HistoryCombo {
  int gadget;
  QStringList Preferences::*history;
};
const HistoryCombo kCombos[] = {
    {GADGET_Grep_FindWord, &Preferences::FindInFilesHistory},
    {GADGET_Grep_Directory, &Preferences::DirectoryHistory},
    {GADGET_Grep_Pattern, &Preferences::ExtensionHistory},
};

void StoreOptions() {
  Preferences& p = *grep().host.prefs;
  for (const OptionBox& b : kOptionBoxes) p.*b.field = qv::GetGadgetState(b.gadget) ? 1 : 0;
}

// Writes exactly FindHistorySize entries, padded with empty strings: two items and a size of 4
// give two texts and two blanks. OpenGrepWindow skips the blanks when it fills the combos again.
void StoreHistories() {
  Preferences& p = *grep().host.prefs;
  for (const HistoryCombo& c : kCombos) {
    QStringList& h = p.*c.history;
    h.clear();
    const int n = qv::CountGadgetItems(c.gadget);
    for (int i = 0; i < p.FindHistorySize; ++i) h << (i < n ? qv::GetGadgetItemText(c.gadget, i) : QString());
  }
}

// With the output window closed the waiting rows are dropped, not kept for the next window.
void ShowPendingLines() {
  GrepState& g = grep();
  if (outputOpen())
    for (const auto& [text, target] : g.pending) {
      const int item = qv::AddGadgetItem(GADGET_GrepOutput_List, -1, text);
      qv::SetGadgetItemData(GADGET_GrepOutput_List, item, target);
    }
  g.pending.clear();
  g.sinceShown.start();
}

// Outside a search a line is shown at once. During one it may wait, so a caller that needs it
// visible right away must follow with ShowPendingLines.
void AddOutputLine(const QString& text, std::intptr_t target) {
  if (!outputOpen()) return;
  grep().pending.emplace_back(text, target);
  if (!grep().running || grep().sinceShown.elapsed() >= kShowEveryMs) ShowPendingLines();
}

// A hit is counted even when the output window is closed, so the total in the closing line can
// exceed the rows listed.
void AddRow(const GrepRow& r) {
  GrepState& g = grep();
  ++g.hits;
  if (!outputOpen()) return;
  QString text = r.path + ": ";
  if (r.binary) {
    text += Language("Find", "BinaryFile") + " (" + QString::number(r.offset) + ")";
  } else {
    text += QString::number(r.line) + " - " + DecodeEditorBytes(QByteArrayView(r.text.data(), qsizetype(r.text.size())));
  }
  g.targets.emplace_back(r.path, r.binary ? 0 : r.line);
  // The size after the append is the index plus one: the first hit gets 1 and is found again at
  // targets[0].
  AddOutputLine(text, std::intptr_t(g.targets.size()));
}

QString CurrentFolder() {
  if (ActiveSource && ActiveSource == ProjectInfoSource) return FolderPart(Project.ProjectFileName);
  if (ActiveSource && !ActiveSource->FileName.isEmpty()) return FolderPart(ActiveSource->FileName);
  return QDir::currentPath() + '/';
}

// Options and histories are read from the gadgets, so both must be stored before the dialog is
// closed.
void CloseSearchWindow() {
  GrepState& g = grep();
  g.abort = true;
  StoreOptions();
  StoreHistories();
  CloseDialog(g.search, dialogRecords().onClose(dialogRecords().grep));
}

void CloseOutputWindow() {
  GrepState& g = grep();
  g.abort = true;
  CloseDialog(g.output, dialogRecords().onClose(dialogRecords().grepOutput));
  g.targets.clear();
  g.pending.clear();
}

// Returns only when the search has ended. Both input checks come before running is set, so a
// missing folder or word leaves the window usable and the old results alone.
void StartSearch() {
  GrepState& g = grep();
  // Return still reaches here while a search runs: a nested one would lose the first's Stop.
  if (g.running) return;
  QString folder = qv::GetGadgetText(GADGET_Grep_Directory).trimmed();
  if (folder.isEmpty()) {
    ShowMessage(Language("Find", "Info"), Language("Find", "NeedPath") + ".", 48);
    qv::SetActiveGadget(GADGET_Grep_Directory);
    return;
  }
  if (!folder.endsWith('/')) {
    folder += '/';
    qv::SetGadgetText(GADGET_Grep_Directory, folder);
  }
  const QString word = qv::GetGadgetText(GADGET_Grep_FindWord);
  if (word.isEmpty()) {
    ShowMessage(Language("Find", "Info"), Language("Find", "NeedString") + ".", 48);
    qv::SetActiveGadget(GADGET_Grep_FindWord);
    return;
  }
  Preferences& p = *g.host.prefs;
  g.running = true;
  EnableGrepGadgets(true);
  OpenGrepOutputWindow();
  g.hits = 0;
  // The options below are taken from the preferences, so the gadgets have to be stored there
  // first.
  StoreOptions();
  AddOutputLine("; " + Language("Find", "Started") + ". '" + word + "'...", 0);
  // Forces the opening line out and starts the interval that the later rows are measured against.
  ShowPendingLines();
  g.root = folder;
  // Closing a window sets abort even when nothing is running, so a stale request must be cleared
  // here or the new search would stop at once.
  g.abort = false;
  const QString patterns = qv::GetGadgetText(GADGET_Grep_Pattern);
  for (const HistoryCombo& c : kCombos) AddToComboHistory(c.gadget, p.FindHistorySize);

  GrepOptions options;
  options.caseSensitive = p.GrepCaseSensitive;
  options.wholeWord = p.GrepWholeWord;
  options.noComments = p.GrepNoComments;
  options.noStrings = p.GrepNoStrings;
  options.recurse = p.GrepRecurse;
  for (int c = 0; c < 256; ++c) options.identifierBytes[std::size_t(c)] = IsIdentifierByte((unsigned char)c);
  GrepCallbacks callbacks;
  callbacks.row = AddRow;
  // Shows rows that are due even when no new hit arrives, then lets events through; without that,
  // Stop and the close buttons could not act during the search.
  callbacks.flush = [] {
    if (grep().sinceShown.elapsed() >= kShowEveryMs) ShowPendingLines();
    if (grep().host.flush) grep().host.flush();
    else FlushEvents();
  };
  callbacks.aborted = [] { return grep().abort; };
  // The file being searched, shown as often as the rows: each change repaints the field.
  QElapsedTimer sinceCurrent;
  sinceCurrent.start();
  // Holds a reference to the local timer, so the callbacks must not be used after StartSearch
  // returns.
  callbacks.file = [&sinceCurrent](const QString& relative) {
    if (!outputOpen() || sinceCurrent.elapsed() < kShowEveryMs) return;
    sinceCurrent.start();
    qv::SetGadgetText(GADGET_GrepOutput_Current, relative);
  };
  const bool aborted = SearchFolder(folder, word.toUtf8().toStdString(), patterns + ",", options, callbacks);

  ShowPendingLines();
  const QString end = Language("Find", aborted ? "Aborted" : "Finished");
  AddOutputLine("; " + end + ". " + QString::number(g.hits) + " " + Language("Find", "LinesFound") + ".", 0);
  // running is still true here, so the closing line could otherwise stay in the pending list with
  // nothing left to show it.
  ShowPendingLines();
  if (outputOpen()) qv::SetGadgetText(GADGET_GrepOutput_Current, QString());
  g.running = false;
  EnableGrepGadgets(false);
}

// The event's gadget; the shortcuts' menu events stand for their gadgets.
int EventGadgetOf(int event) {
  if (event == qv::MenuEvent) return qv::EventMenu();
  if (event == qv::GadgetEvent || event == qv::GadgetDropEvent) return qv::EventGadget();
  return 0;
}

}  // namespace

void SetGrepHost(GrepHost host) { grep().host = std::move(host); }

bool IsGrepRunning() { return grep().running; }

// Does nothing when the search window is closed, so StartSearch can call it at its end even if the
// user closed the window meanwhile.
void EnableGrepGadgets(bool running) {
  if (!searchOpen()) return;
  for (int gadget : {int(GADGET_Grep_FindWord), int(GADGET_Grep_Directory), int(GADGET_Grep_Pattern),
                     int(GADGET_Grep_SelectDirectory), int(GADGET_Grep_Find), int(GADGET_Grep_Cancel)})
    qv::DisableGadget(gadget, running);
  for (const OptionBox& b : kOptionBoxes) qv::DisableGadget(b.gadget, running);
  qv::DisableGadget(GADGET_Grep_Stop, !running);
}

void OpenGrepWindow() {
  GrepState& g = grep();
  if (!g.host.prefs) return;
  if (searchOpen()) {
    BringWindowToFront(WINDOW_Grep);
  } else {
    const Preferences& p = *g.host.prefs;
    g.search.reset();  // a tree left by a window the layer has closed
    g.search = OpenDialogWindow(2, WINDOW_Main, dialogRecords().grep);
    if (!g.search) return;
    EnsureWindowVisible(WINDOW_Grep);
    qv::EnableGadgetDrop(GADGET_Grep_Directory, true);
    for (const HistoryCombo& c : kCombos) {
      const QStringList& h = p.*c.history;
      for (int i = 0; i < std::min<int>(p.FindHistorySize, int(h.size())); ++i)
        if (!h[i].isEmpty()) qv::AddGadgetItem(c.gadget, -1, h[i]);
    }
    // An empty pattern history still offers one entry, which the next loop then puts in the field.
    if (qv::CountGadgetItems(GADGET_Grep_Pattern) == 0) qv::AddGadgetItem(GADGET_Grep_Pattern, -1, "*.tw");
    for (const HistoryCombo& c : kCombos)
      if (qv::CountGadgetItems(c.gadget) > 0) qv::SetGadgetText(c.gadget, qv::GetGadgetItemText(c.gadget, 0));
    for (const OptionBox& b : kOptionBoxes) qv::SetGadgetState(b.gadget, p.*b.field ? 1 : 0);
    // Comes after the histories so that selected text replaces the last searched word. A selection
    // spanning lines is ignored.
    if (ActiveSource && ActiveSource->EditorGadget && ActiveSource != ProjectInfoSource) {
      ScintillaEditor e = EditorOf(*ActiveSource);
      const std::intptr_t a = e.SelectionStart(), b = e.SelectionEnd();
      if (a != b && e.LineFromPosition(a) == e.LineFromPosition(b))
        qv::SetGadgetText(GADGET_Grep_FindWord, DecodeEditorBytes(e.TextRange(a, b)));
    }
    // The window can be reopened before a search it aborted has returned; its gadgets must then
    // start in the running state.
    EnableGrepGadgets(g.running);
    qv::HideWindow(WINDOW_Grep, false);
  }
  SelectAllAndFocus(GADGET_Grep_FindWord);
}

// A window already open keeps its rows and its targets, since the old rows still index into them;
// a new search appends below. Only a newly made window starts with an empty target list.
void OpenGrepOutputWindow() {
  GrepState& g = grep();
  if (outputOpen()) {
    BringWindowToFront(WINDOW_GrepOutput);
    return;
  }
  g.output.reset();
  g.targets.clear();
  g.output = OpenDialogWindow(3, WINDOW_Main, dialogRecords().grepOutput);
  if (!g.output) return;
  // Rows are one line of text each: without this every repaint during the search measures
  // every row again, and tens of thousands of hits take minutes.
  if (auto* list = qobject_cast<QListView*>(qv::gadgetWidget(GADGET_GrepOutput_List))) list->setUniformItemSizes(true);
  EnsureWindowVisible(WINDOW_GrepOutput);
}

void UpdateGrepWindow() {
  GrepState& g = grep();
  if (!searchOpen() || !g.host.prefs) return;
  g.search->LanguageUpdate();
  g.search->SizeUpdate();
  // Items are removed from the end of each list. The lower bound of 0 matters: with a negative
  // size the count would stay above the limit and the loop would not end.
  for (const HistoryCombo& c : kCombos)
    while (qv::CountGadgetItems(c.gadget) > std::max(g.host.prefs->FindHistorySize, 0))
      qv::RemoveGadgetItem(c.gadget, qv::CountGadgetItems(c.gadget) - 1);
}

void GrepWindowEvents(int event) {
  GrepState& g = grep();
  if (!g.search || !g.host.prefs) return;
  if (event == qv::CloseWindowEvent) {
    CloseSearchWindow();
    return;
  }
  const int gadget = EventGadgetOf(event);
  if (event == qv::GadgetDropEvent && gadget == GADGET_Grep_Directory) {
    // Only the first of several dropped paths is used, and a dropped file stands for its folder.
    const QString first = qv::EventDropText().section('\n', 0, 0);
    if (first.isEmpty()) return;
    qv::SetGadgetText(GADGET_Grep_Directory, QFileInfo(first).isDir() ? first : FolderPart(first));
    return;
  }
  switch (gadget) {
    case GADGET_Grep_SelectDirectory: {
      const QString chosen = qv::PathRequester(Language("Find", "RootDirectory"), qv::GetGadgetText(GADGET_Grep_Directory));
      if (!chosen.isEmpty()) qv::SetGadgetText(GADGET_Grep_Directory, chosen);
      break;
    }
    case GADGET_Grep_UseCurrentDirectory: qv::SetGadgetText(GADGET_Grep_Directory, CurrentFolder()); break;
    case GADGET_Grep_Stop: g.abort = true; break;
    case GADGET_Grep_Cancel: CloseSearchWindow(); break;
    case GADGET_Grep_Find: StartSearch(); break;
    default: break;
  }
}

void GrepOutputWindowEvents(int event) {
  GrepState& g = grep();
  if (!g.output) return;
  if (event == qv::SizeWindowEvent) {
    g.output->SizeUpdate();
    return;
  }
  const int gadget = EventGadgetOf(event);
  if (event == qv::CloseWindowEvent || gadget == GADGET_GrepOutput_Close) {
    CloseOutputWindow();
    return;
  }
  // Rows, targets and pending lines must go together: a waiting line holds an index into the
  // emptied list and would later open the wrong file. The hit count is kept, so the closing line
  // still includes the cleared rows.
  if (gadget == GADGET_GrepOutput_Clear) {
    qv::ClearGadgetItems(GADGET_GrepOutput_List);
    g.targets.clear();
    g.pending.clear();
    return;
  }
  if (gadget == GADGET_GrepOutput_List && event == qv::GadgetEvent && qv::EventType() == qv::EventTypeLeftDoubleClick) {
    const int row = qv::GetGadgetState(GADGET_GrepOutput_List);
    if (row < 0 || row >= qv::CountGadgetItems(GADGET_GrepOutput_List)) return;
    const std::intptr_t target = qv::GetGadgetItemData(GADGET_GrepOutput_List, row);
    // Information lines carry 0 and open nothing.
    if (target <= 0 || std::size_t(target) > g.targets.size()) return;
    // Copied out of the list, so file and line stay valid even if the targets change while the
    // file loads.
    const auto [file, line] = g.targets[std::size_t(target - 1)];
    if (!g.host.loadSourceFile || g.host.loadSourceFile(file) != 1) return;
    if (line > 0) GoToLine(int(std::min<std::int64_t>(line, INT32_MAX)), -5);
  }
}

}  // namespace tw::ide
