/*
 * Gathers the names shown by the variable viewer and keeps its settings. VariableViewerNames
 * collects from the active source and the others, then filters, sorts and removes repeats;
 * UpdateRowsInPlace brings a list's rows to that result. The chosen kind is an index in memory but
 * a name in the preference file.
 */
#include "variableviewer.h"

#include "preferencefile.h"

#include <algorithm>

namespace tw::ide {

// The names are stored in preference files, so renaming one makes old files fall back to the first
// entry. The order defines the indexes used for Current.
const std::array<VariableViewerKind, 8> kVariableViewerKinds = {{
    {"Variable", ItemVariable},
    {"Array", ItemArray},
    {"List", ItemList},
    {"Map", ItemMap},
    {"Constant", ItemConstant},
    {"Prototype", ItemPrototype},
    {"Structure", ItemStructure},
    {"Interface", ItemInterface},
}};

// Case is ignored: "LIST" gives 2. An unknown or empty name gives 0, the first kind.
int VariableViewerKindIndex(const QString& name) {
  const QString upper = name.toUpper();
  for (std::size_t i = 0; i < kVariableViewerKinds.size(); ++i)
    if (QString::fromLatin1(kVariableViewerKinds[i].name).toUpper() == upper) return int(i);
  return 0;
}

VariableViewerSettings& variableViewerSettings() {
  static VariableViewerSettings s;
  return s;
}

void LoadVariableViewerPreferences(const PreferenceFile& file) {
  VariableViewerSettings& s = variableViewerSettings();
  const VariableViewerSettings defaults;
  s.ShowAllFiles = file.intValue("VariableViewer", "ShowAllFiles", defaults.ShowAllFiles);
  s.ShowProject = file.intValue("VariableViewer", "ShowProject", defaults.ShowProject);
  s.Current = VariableViewerKindIndex(file.value("VariableViewer", "Current", "Variable"));
}

void SaveVariableViewerPreferences(PreferenceFile& file) {
  const VariableViewerSettings& s = variableViewerSettings();
  // The writes below name no group, so they depend on this call coming first.
  file.addGroup("VariableViewer");
  file.writeInt("ShowAllFiles", s.ShowAllFiles);
  file.writeInt("ShowProject", s.ShowProject);
  // Keeps the table access in range: 12 is saved as entry 7, "Interface", and -1 as entry 0.
  const int current = std::clamp(s.Current, 0, int(kVariableViewerKinds.size()) - 1);
  file.writeString("Current", QString::fromLatin1(kVariableViewerKinds[std::size_t(current)].name));
}

void AddModuleItemNames(ParserData& data, EditorDocument* doc, bool isCode, int itemKind, QStringList& out) {
  if (!isCode || itemKind < 0 || itemKind >= kSortedTreeCount) return;
  // The index must be built before the modules are read; if it is not valid afterwards, no names
  // are added.
  BuildItemIndex(data, doc, isCode);
  if (!data.SortedValid) return;
  for (const auto& [key, module] : data.Modules) {
    if (key.starts_with("IMPL::")) continue;
    // The module under the empty key passes an empty name on, whatever its own Name says.
    const QString name = key.empty() ? QString() : QString::fromStdString(module.Name);
    out += CollectQualifiedItems(module.Indexed[std::size_t(itemKind)], name);
  }
}

// The active source goes first and is skipped among the others. As the sort is stable, its
// spelling wins: "Count" here and "count" elsewhere leave "Count".
QStringList VariableViewerNames(ParserData& active, EditorDocument* doc, const std::vector<ScanSource>& others,
                                int itemKind, const QString& filter) {
  QStringList names;
  AddModuleItemNames(active, doc, true, itemKind, names);
  for (const ScanSource& s : others)
    if (s.data && s.data != &active) AddModuleItemNames(*s.data, s.doc, s.isCode, itemKind, names);
  if (!filter.isEmpty())
    names.removeIf([&](const QString& n) { return !n.contains(filter, Qt::CaseInsensitive); });
  std::stable_sort(names.begin(), names.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  QStringList kept;
  kept.reserve(names.size());
  // Sorting has put names that differ just in case side by side, so comparing with the last one
  // kept is enough.
  for (const QString& n : names)
    if (kept.isEmpty() || kept.back().compare(n, Qt::CaseInsensitive) != 0) kept << n;
  return kept;
}

// Touches only rows that differ. Rows A, B, C with names A, D become A, D: row 1 gets new text and
// row 2 goes.
void UpdateRowsInPlace(ListRows& rows, const QStringList& names) {
  const int count = rows.Count();
  for (int k = 0; k < names.size(); ++k) {
    if (k < count) {
      if (rows.Text(k) != names[k]) rows.SetText(k, names[k]);
    } else {
      rows.Add(names[k]);
    }
  }
  // Removing from the end keeps the remaining row numbers valid.
  for (int row = rows.Count() - 1; row >= int(names.size()); --row) rows.Remove(row);
}

}  // namespace tw::ide
