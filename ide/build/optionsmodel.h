// The compiler options window without its window: the working list of project targets and its
// operations, the button states, the external tools' keys and the constants list.
#pragma once
#include "compiletarget.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tw::ide {

// Project mode's working copies of ProjectTargets; `current` is the row whose values the
// gadgets show (-1 none).
struct OptionsTargetList {
  std::vector<CompileTarget> targets;
  int current = -1;

  // True when another target (not `except`) has the name, in any letter case.
  bool nameUsed(const QString& name, int except = -1) const;
  // The first target marked default, else row 0.
  int defaultRow() const;
  // A new target after the others: every option cleared, a new ID, enabled, not default.
  // -1 when the trimmed name is empty or used.
  int add(const QString& name);
  // A complete copy of the row with a new ID, the name, not default; -1 as for add.
  int copy(int row, const QString& name);
  bool rename(int row, const QString& name);
  // Drops the row (never the last one); the default passes to row 0. The row to select next.
  int remove(int row);
  // Swaps the row with its neighbour (delta -1 or 1); the moved row's new index, or -1.
  int move(int row, int delta);
  // The default check box of the row set to `checked`; the last target stays default.
  void setDefault(int row, bool checked);
};

// The states of 701 to 708 for `count` targets and the selected row (-1 none).
struct TargetButtons {
  bool rename = false, copy = false, remove = false, up = false, down = false;
  bool defaultEnabled = false, defaultChecked = false, enabledEnabled = false, enabledChecked = false;
};
TargetButtons TargetButtonStates(const OptionsTargetList& list, int selected);

// A tool's key in EnabledTools: its menu name trimmed, upper-cased, blanks as "_".
QString ToolKey(const QString& menuName);
bool ToolEnabled(const QString& enabledTools, const QString& menuName);
// The keys of the checked tools joined by ",", each key once.
QString CollectEnabledTools(const std::vector<std::pair<QString, bool>>& rows);

// Adds a constant row while the list holds fewer than 31; false when refused.
bool AddConstantRow(QStringList& rows, const QString& text);

}  // namespace tw::ide
