/*
 * Keeps the target list of the options window consistent without touching the window itself. Edits
 * refuse empty or used names, hand the default mark on when its holder goes, and let `current`
 * follow its target through moves and removals. The functions after them derive button states and
 * convert the tool choice to and from comma-separated keys.
 */
#include "optionsmodel.h"

namespace tw::ide {

// `except` lets rename skip the row itself, so "debug" can become "Debug" although case is
// ignored.
bool OptionsTargetList::nameUsed(const QString& name, int except) const {
  for (int i = 0; i < int(targets.size()); ++i)
    if (i != except && targets[std::size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Returns 0 without a marked target, and for an empty list too, so the result is not always a
// valid row.
int OptionsTargetList::defaultRow() const {
  for (int i = 0; i < int(targets.size()); ++i)
    if (targets[std::size_t(i)].Default) return i;
  return 0;
}

int OptionsTargetList::add(const QString& name) {
  const QString n = name.trimmed();
  if (n.isEmpty() || nameUsed(n)) return -1;
  CompileTarget t;
  t.ID = NextUniqueId();
  t.IsProject = 1;
  t.Name = n;
  t.Enabled = 1;
  targets.push_back(std::move(t));
  return int(targets.size()) - 1;
}

// The copy needs its own ID, and drops the default mark so that the original keeps it alone.
int OptionsTargetList::copy(int row, const QString& name) {
  const QString n = name.trimmed();
  if (row < 0 || row >= int(targets.size()) || n.isEmpty() || nameUsed(n)) return -1;
  CompileTarget t = targets[std::size_t(row)];
  t.ID = NextUniqueId();
  t.Name = n;
  t.Default = 0;
  targets.push_back(std::move(t));
  return int(targets.size()) - 1;
}

bool OptionsTargetList::rename(int row, const QString& name) {
  const QString n = name.trimmed();
  if (row < 0 || row >= int(targets.size()) || n.isEmpty() || nameUsed(n, row)) return false;
  targets[std::size_t(row)].Name = n;
  return true;
}

// The last target cannot be removed. The result is the row to select next: the one above, or 0.
int OptionsTargetList::remove(int row) {
  if (row < 0 || row >= int(targets.size()) || targets.size() < 2) return row;
  const bool wasDefault = targets[std::size_t(row)].Default != 0;
  targets.erase(targets.begin() + row);
  if (wasDefault) targets.front().Default = 1;
  // With `current` 3, removing row 1 makes it 2; removing row 3 itself leaves -1.
  if (current == row) current = -1;
  else if (current > row) --current;
  return row > 0 ? row - 1 : 0;
}

// Swaps the two rows and returns the new one, or -1 when either lies outside the list.
int OptionsTargetList::move(int row, int delta) {
  const int other = row + delta;
  if (row < 0 || other < 0 || row >= int(targets.size()) || other >= int(targets.size())) return -1;
  std::swap(targets[std::size_t(row)], targets[std::size_t(other)]);
  if (current == row) current = other;
  else if (current == other) current = row;
  return other;
}

void OptionsTargetList::setDefault(int row, bool checked) {
  if (row < 0 || row >= int(targets.size())) return;
  if (checked) {
    for (int i = 0; i < int(targets.size()); ++i) targets[std::size_t(i)].Default = i == row ? 1 : 0;
    return;
  }
  // A sole target keeps its mark. Otherwise unticking passes it to the first row, or to the second
  // when the first was unticked.
  if (targets.size() == 1) return;
  targets[std::size_t(row)].Default = 0;
  targets[row == 0 ? 1 : 0].Default = 1;
}

TargetButtons TargetButtonStates(const OptionsTargetList& list, int selected) {
  TargetButtons b;
  const int count = int(list.targets.size());
  if (selected < 0 || selected >= count) return b;
  const CompileTarget& t = list.targets[std::size_t(selected)];
  b.rename = b.copy = true;
  // Matches remove and setDefault: a sole target can neither go nor lose the default.
  if (count == 1) {
    b.defaultChecked = true;
  } else {
    b.remove = b.defaultEnabled = true;
    b.defaultChecked = t.Default != 0;
  }
  b.up = selected > 0;
  b.down = selected < count - 1;
  b.enabledEnabled = true;
  b.enabledChecked = t.Enabled != 0;
  return b;
}

QString ToolKey(const QString& menuName) { return menuName.trimmed().toUpper().replace(' ', '_'); }

bool ToolEnabled(const QString& enabledTools, const QString& menuName) {
  // The added commas make only whole keys match: "VIEW" is not found in "VIEWER,HELP".
  return ("," + enabledTools + ",").contains("," + ToolKey(menuName) + ",");
}

// Keeps the order of the rows and writes names that give the same key only once.
QString CollectEnabledTools(const std::vector<std::pair<QString, bool>>& rows) {
  QStringList keys;
  for (const auto& [name, checked] : rows)
    if (checked && !keys.contains(ToolKey(name))) keys << ToolKey(name);
  return keys.join(',');
}

bool AddConstantRow(QStringList& rows, const QString& text) {
  if (text.isEmpty() || rows.size() >= 31) return false;
  rows << text;
  return true;
}

}  // namespace tw::ide
