// The variable viewer's window-free half: the eight kinds, the names collected from scan
// results, and the in-place update of the list's rows.
#pragma once
#include "scanner.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace tw::ide {

class PreferenceFile;

struct VariableViewerKind {
  const char* name;  // preference value and catalog key suffix ("Option_" + name)
  int itemKind;
};
// The combo box's order.
extern const std::array<VariableViewerKind, 8> kVariableViewerKinds;
// Upper-cased match against the names; 0 when none matches.
int VariableViewerKindIndex(const QString& name);

// Group "VariableViewer".
struct VariableViewerSettings {
  int ShowAllFiles = 0;
  int ShowProject = 1;
  int Current = 0;  // index into kVariableViewerKinds
};
VariableViewerSettings& variableViewerSettings();
void LoadVariableViewerPreferences(const PreferenceFile& file);
void SaveVariableViewerPreferences(PreferenceFile& file);

// Appends the names of `itemKind` of every module entry but module bodies, qualified with
// the module name outside the main module.
void AddModuleItemNames(ParserData& data, EditorDocument* doc, bool isCode, int itemKind, QStringList& out);
// The list: the active source's names, then those of `others` in their order; filtered by
// containment, sorted without regard to case, and the first of names equal but for case kept.
QStringList VariableViewerNames(ParserData& active, EditorDocument* doc, const std::vector<ScanSource>& others,
                                int itemKind, const QString& filter);

// The rows of a list gadget as the in-place update sees them.
class ListRows {
 public:
  virtual ~ListRows() = default;
  virtual int Count() const = 0;
  virtual QString Text(int row) const = 0;
  virtual void SetText(int row, const QString& text) = 0;
  virtual void Add(const QString& text) = 0;
  virtual void Remove(int row) = 0;
};
// Row k takes the k-th name (only rewritten when it differs), new names are appended and the
// rows beyond are removed from the bottom up.
void UpdateRowsInPlace(ListRows& rows, const QStringList& names);

// The filter's change counts except while it is exactly one character long.
inline bool FilterChangeUpdates(const QString& filter) { return filter.size() != 1; }

}  // namespace tw::ide
