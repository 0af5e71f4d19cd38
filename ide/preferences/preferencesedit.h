// What the preferences window edits, without a window: one table of the pages' single gadgets,
// the edit copies of the list-like settings, and the three passes over them (fill the gadgets,
// tell whether anything differs from the record, store everything back into the record). The
// window reads its gadgets into a snapshot and writes a filled snapshot back to them.
#pragma once
#include "preferences.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace tw::ide {

enum class PageGadgetKind {
  Check,      // state 0/1
  Combo,      // selected index; -1 with no selection
  Number,     // decimal text, read as its numeric value
  Text,       // text as it is
  ComboText,  // the selected item's text (language, compiler version)
};

// One gadget of the pages' tables and the setting it shows. Number fields show the setting
// divided by `scale`.
struct PageGadget {
  int gadget;
  PageGadgetKind kind;
  int Preferences::*intField;
  QString Preferences::*textField;
  int scale;
};
const std::vector<PageGadget>& PageGadgets();

// The gadgets' states as the window holds them: checkboxes, options and combo boxes in `state`,
// fields in `text`, rows of lists and combo boxes in `items` (columns joined by "\n"), the check
// marks of checkbox lists in `checks`, and the selected rows of lists in `selected`.
struct GadgetSnapshot {
  std::map<int, int> state;
  std::map<int, QString> text;
  std::map<int, QStringList> items;
  std::map<int, std::vector<int>> checks;
  std::map<int, std::vector<int>> selected;
  std::map<int, int> enabled;  // 0 for a disabled gadget; absent: enabled

  int State(int gadget) const;
  QString Text(int gadget) const;
  QStringList Items(int gadget) const;
  bool Enabled(int gadget) const;
};

// The numeric value of a field's text: leading blanks, an optional sign and the digits that
// follow; 0 for text that is not a number. 64 bits, so that a scale cannot overflow.
std::int64_t FieldNumberValue(const QString& text);

// The copies of the window: the values being edited that are not in a gadget.
struct PreferencesEdit {
  QString fontName;
  int fontSize = 10, fontStyle = 0;
  ColorTable colors{};  // EditValue is the edited colour; Enabled comes from the rows' checkboxes
  QString toolsFontName;
  int toolsFontSize = 12, toolsFontStyle = 0;
  int toolsFront = 0, toolsBack = 0;
  std::vector<IssueDefinition> issues;
  std::vector<CompilerInfo> compilers;
  std::vector<int> tools;  // the tools panel's order
  ShortcutKeys shortcuts{};
  std::vector<ToolbarItem> toolbar;
};

// The settings shown on the language and compiler pages' combo boxes.
struct PreferencesLists {
  QStringList languages;         // catalog names, the built-in English first
  QString defaultCompilerVersion;
};

PreferencesEdit StartPreferencesEdit(const Preferences& prefs);
// Every gadget of the pages from the record and the edit copies (the colour rows included).
void FillPreferenceGadgets(const Preferences& prefs, const PreferencesEdit& edit, const PreferencesLists& lists,
                           GadgetSnapshot& g);
// The enabling rules that follow the gadgets' states (line numbers and folding, history,
// indentation, auto popup, tools panel colours and hiding, custom compiler).
void ApplyEnablingRules(GadgetSnapshot& g, bool opening);

// What the pages that another part of the IDE fills add to the comparison and to Apply: the
// themes, a tool's own configuration page.
struct PreferencePageHooks {
  std::function<bool()> themeChanged;     // the theme ticked on the Themes page differs
  std::function<bool()> toolPageChanged;  // a tool's configuration page holds a change
  // Same path as the system compares them.
  std::function<bool(const QString&, const QString&)> samePath;
};

// 1 when a value of the window differs from the record, 0 otherwise; stops at the first.
int PreferencesChanged(const Preferences& prefs, const PreferencesEdit& edit, const GadgetSnapshot& g,
                       const PreferencePageHooks& hooks = {});

// Takes everything into the record in the order Apply does, with its limits: the histories cut
// to the sizes in force before, fonts, colours, the pages' gadgets, issues, session history,
// the debugger's time-out, auto-complete, keywords (sorted ignoring case), folding words,
// indentation keywords, the tools panel, the directory and the limits.
void StorePreferenceGadgets(const PreferencesEdit& edit, const GadgetSnapshot& g, Preferences& prefs);

// The container that tree item `index` shows: 431 + index up to 16, 435 + index above.
int PageContainer(int index);

}  // namespace tw::ide
