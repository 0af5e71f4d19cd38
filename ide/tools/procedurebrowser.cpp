/*
 * Builds the rows of the procedure list from a file's scanned items and works out which row
 * belongs to the caret. Collecting comes first and must run in line order, as it also marks the
 * entries that lie inside procedures and macros; sorting and filtering follow. FindCaretEntry uses
 * those marks and the sort mode, and ProcedureHighlight turns its result into the change to be
 * drawn. The settings and the colour rules are shared by the whole program and are loaded and
 * saved here.
 */
#include "procedurebrowser.h"

#include "preferencefile.h"
#include "scanner.h"

#include <algorithm>
#include <cstdint>

namespace tw::ide {

ProcedureBrowserSettings& procedureBrowserSettings() {
  static ProcedureBrowserSettings s;
  return s;
}

std::vector<ProcedureColor>& ProcedureColors() {
  static std::vector<ProcedureColor> list;
  return list;
}

namespace {

// The settings in file order, with their defaults.
struct SettingKey {
  const char* key;
  // A pointer to the member, so that loading and saving can run over one table and a new setting
  // needs only one row in it.
  int ProcedureBrowserSettings::*field;
};
constexpr SettingKey kSettingKeys[] = {
    {"Sort", &ProcedureBrowserSettings::Sort},
    {"Prototype", &ProcedureBrowserSettings::Prototype},
    {"Multicolor", &ProcedureBrowserSettings::Multicolor},
    {"HideModuleName", &ProcedureBrowserSettings::HideModuleName},
    {"HighlightProcedure", &ProcedureBrowserSettings::HighlightProcedure},
    {"HighlightTimer", &ProcedureBrowserSettings::HighlightTimer},
    {"ScrollProcedure", &ProcedureBrowserSettings::ScrollProcedure},
    {"EnableFolding", &ProcedureBrowserSettings::EnableFolding},
    {"SwitchButtons", &ProcedureBrowserSettings::SwitchButtons},
};

// The length is passed along, so the text need not end in a zero byte.
QString Utf8(const PooledText& t) { return QString::fromUtf8(t.str().data(), qsizetype(t.size())); }

}  // namespace

void LoadProcedureBrowserPreferences(const PreferenceFile& file) {
  ProcedureBrowserSettings& s = procedureBrowserSettings();
  // A freshly constructed object supplies the fallback for each key the file lacks.
  const ProcedureBrowserSettings defaults;
  for (const SettingKey& k : kSettingKeys) s.*k.field = file.intValue("ProcedureBrowser", k.key, defaults.*k.field);
  std::vector<ProcedureColor>& colours = ProcedureColors();
  colours.clear();
  const int count = file.keyCount("ProcedureBrowser_ItemColor");
  for (int n = 1; n <= count; ++n) {
    // The keys are numbered from 1. A missing number gives an empty value, which the comma test
    // below skips.
    const QString value = file.value("ProcedureBrowser_ItemColor", QString::number(n), QString());
    // Only the first two commas separate: "255,-1,My,Proc" gives front 255, back -1 and the name
    // "My,Proc".
    const int first = value.indexOf(','), second = first < 0 ? -1 : value.indexOf(',', first + 1);
    // A rule with an empty name is dropped too; as a prefix it would match all the rows in
    // ProcedureRowColours.
    if (second < 0 || second + 1 >= value.size()) continue;
    ProcedureColor c;
    c.frontColor = PreferenceFile::parseInt(value.left(first));
    c.backColor = PreferenceFile::parseInt(value.mid(first + 1, second - first - 1));
    c.name = value.mid(second + 1);
    colours.push_back(c);
  }
}

void SaveProcedureBrowserPreferences(PreferenceFile& file) {
  const ProcedureBrowserSettings& s = procedureBrowserSettings();
  file.addGroup("ProcedureBrowser");
  for (const SettingKey& k : kSettingKeys) file.writeInt(k.key, s.*k.field);
  file.addGroup("ProcedureBrowser_ItemColor");
  // Rules are numbered afresh from 1 without gaps, as the loader counts from 1 up to the number of
  // keys.
  int n = 0;
  for (const ProcedureColor& c : ProcedureColors())
    file.writeString(QString::number(++n), QString::number(c.frontColor) + "," + QString::number(c.backColor) + "," + c.name);
}

std::vector<ProcedureEntry> CollectProcedureEntries(const ParserData& data, const ProcedureBrowserSettings& s,
                                                    const std::vector<IssueDefinition>& issues) {
  std::vector<ProcedureEntry> out;
  // Module names are left out only when Multicolor and HideModuleName are both set; HideModuleName
  // alone has no effect.
  const bool showModules = !s.Multicolor || !s.HideModuleName;
  QString prefix;
  bool inMacro = false;
  // Indexes of the blocks last opened. Pointers into out would break when the vector grows.
  int lastProcedure = -1, lastMacro = -1;
  auto add = [&](int type, const QString& name, int line, const QString& text = QString()) {
    ProcedureEntry e;
    e.type = type;
    e.name = name;
    e.line = line;
    e.text = text;
    out.push_back(std::move(e));
  };
  // Most items are keywords, names and calls, and most lines hold no other: one test skips
  // them. Issues count only when some kind is shown in the browser.
  std::uint32_t wanted = 1u << ItemModule | 1u << ItemDeclareModule | 1u << ItemEndModule | 1u << ItemEndDeclareModule |
                         1u << ItemProcedure | 1u << ItemEndProcedure | 1u << ItemMacro | 1u << ItemEndMacro |
                         1u << ItemMarker;
  if (std::any_of(issues.begin(), issues.end(), [](const IssueDefinition& d) { return d.InBrowser != 0; }))
    wanted |= 1u << ItemIssue;
  // Bounded by the count and by the array's real size; a negative count gives no lines.
  const std::size_t lines = std::min(std::size_t(std::max(0, data.SourceItemCount)), data.SourceItemArray.size());
  for (std::size_t line = 0; line < lines; ++line) {
    if (!(data.SourceItemArray[line].Kinds & wanted)) continue;
    const int i = int(line);
    for (const SourceItem* it = data.SourceItemArray[line].First; it; it = it->Next) {
      // The range test must come first, since shifting a 32-bit value by 32 or more is undefined.
      if (it->Type < 0 || it->Type >= 32 || !(wanted >> it->Type & 1)) continue;
      // Modules and procedures inside a macro are ignored. A macro's own start still gets through,
      // because inMacro is set only in the second switch, after its entry was added here.
      if (!inMacro) {
        switch (it->Type) {
          case ItemModule:
          case ItemDeclareModule:
            if (showModules) prefix = Utf8(it->Name) + "::";
            break;
          case ItemEndModule:
          case ItemEndDeclareModule:
            prefix.clear();
            break;
          case ItemProcedure:
            lastProcedure = int(out.size());
            add(EntryProcedure, prefix + Utf8(it->Name), i + 1, Utf8(it->StringData));
            break;
          case ItemEndProcedure:
            // Only the first end after a start counts. A procedure without one keeps endLine 0,
            // which later code reads as having no known extent.
            if (lastProcedure >= 0 && out[std::size_t(lastProcedure)].endLine == 0) out[std::size_t(lastProcedure)].endLine = i + 1;
            break;
          case ItemMacro:
            lastMacro = int(out.size());
            add(EntryMacro, prefix + Utf8(it->Name), i + 1, Utf8(it->StringData));
            break;
          default:
            break;
        }
      }
      // Markers and issues are listed inside macros as well, and the end of a macro has to be seen
      // while inMacro is set, so these are handled outside the test above.
      switch (it->Type) {
        case ItemMarker:
          add(EntryMarker, Utf8(it->Name), i + 1);
          break;
        case ItemIssue: {
          const int d = it->NumericData;
          // An item's NumericData is an index into the issue definitions; it is checked before
          // use, and kinds not meant for the browser are left out.
          if (d >= 0 && std::size_t(d) < issues.size() && issues[std::size_t(d)].InBrowser) add(EntryIssue, Utf8(it->Name), i + 1);
          break;
        }
        case ItemMacro:
          inMacro = true;
          break;
        case ItemEndMacro:
          inMacro = false;
          if (lastMacro >= 0 && out[std::size_t(lastMacro)].endLine == 0) out[std::size_t(lastMacro)].endLine = i + 1;
          break;
        default:
          break;
      }
    }
  }
  // Blocks do not nest and come in line order: one sweep marks what lies inside them.
  int procEnd = 0, blockEnd = 0;
  for (ProcedureEntry& e : out) {
    e.inProcedure = e.line <= procEnd;
    e.inBlock = e.line <= blockEnd;
    if (e.endLine > 0 && e.type == EntryProcedure) procEnd = std::max(procEnd, e.endLine);
    if (e.endLine > 0 && (e.type == EntryProcedure || e.type == EntryMacro)) blockEnd = std::max(blockEnd, e.endLine);
  }
  return out;
}

// Mode 1 orders by type then line, 2 by name, 3 by type then name, and any other value by line.
// The sorts are stable, so entries with equal names stay in line order when they come straight
// from collecting.
void SortProcedureEntries(std::vector<ProcedureEntry>& entries, int sort) {
  if (entries.size() < 2) return;
  auto byName = [](const ProcedureEntry& a, const ProcedureEntry& b) {
    return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
  };
  switch (sort) {
    case 1:
      std::stable_sort(entries.begin(), entries.end(), [](const ProcedureEntry& a, const ProcedureEntry& b) {
        return a.type != b.type ? a.type < b.type : a.line < b.line;
      });
      break;
    case 2:
      std::stable_sort(entries.begin(), entries.end(), byName);
      break;
    case 3:
      std::stable_sort(entries.begin(), entries.end(), [&](const ProcedureEntry& a, const ProcedureEntry& b) {
        return a.type != b.type ? a.type < b.type : byName(a, b);
      });
      break;
    default:
      std::stable_sort(entries.begin(), entries.end(), [](const ProcedureEntry& a, const ProcedureEntry& b) { return a.line < b.line; });
      break;
  }
}

// An empty filter keeps all entries, since every string contains the empty one.
void FilterProcedureEntries(std::vector<ProcedureEntry>& entries, const QString& filter) {
  std::erase_if(entries, [&](const ProcedureEntry& e) { return !e.name.contains(filter, Qt::CaseInsensitive); });
}

std::vector<ProcedureEntry> ProcedureBrowserEntries(const ParserData& data, const ProcedureBrowserSettings& s,
                                                    const std::vector<IssueDefinition>& issues, const QString& filter) {
  std::vector<ProcedureEntry> entries = CollectProcedureEntries(data, s, issues);
  SortProcedureEntries(entries, s.Sort);
  // The filter text applies only in Multicolor mode; otherwise it is ignored.
  if (s.Multicolor && !filter.isEmpty()) FilterProcedureEntries(entries, filter);
  return entries;
}

QString ProcedureRowText(const ProcedureEntry& e, bool prototype) {
  switch (e.type) {
    case EntryProcedure:
      return prototype ? e.name + e.text : e.name;
    case EntryMacro:
      return "+ " + (prototype ? e.name + e.text : e.name);
    case EntryMarker:
      return "> " + e.name;
    default:
      return e.name;
  }
}

// Returns an index into the entries as sorted, or -1 when none fits. The first pass finds out
// whether the line lies within a procedure or macro, because different entries are eligible inside
// and outside. A block without an end has endLine 0 and contains no line.
int FindCaretEntry(const std::vector<ProcedureEntry>& entries, int line, int sort) {
  const int L = line;
  bool inBlock = false;
  for (const ProcedureEntry& e : entries)
    if ((e.type == EntryProcedure || e.type == EntryMacro) && e.line <= L && L <= e.endLine) {
      inBlock = true;
      break;
    }
  int best = -1, bestLine = -1;
  for (int k = 0; k < int(entries.size()); ++k) {
    const ProcedureEntry& e = entries[std::size_t(k)];
    // An entry that starts on the line itself wins at once, whatever its type.
    if (e.line == L) return k;
    if (inBlock) {
      if (e.line < L && e.line > bestLine) {
        best = k;
        bestLine = e.line;
      } else if (sort == 0) {
        break;
      }
      continue;
    }
    bool candidate = false;
    switch (e.type) {
      case EntryProcedure:
        candidate = e.line < L && e.endLine < L;
        break;
      case EntryMacro:
        candidate = e.line < L && e.endLine < L && !e.inProcedure;
        break;
      default:
        candidate = e.line <= L && !e.inBlock;
        break;
    }
    if (candidate && e.line > bestLine) {
      best = k;
      bestLine = e.line;
    } else if (e.line > L && sort == 0) {
      break;
    }
  }
  return best;
}

// Compares the entry for the caret with the one from the last call and returns what has to be
// redrawn. An index of 0 or more names a row directly; otherwise the row is searched for by line,
// with -1 standing for the caret's line.
HighlightChange ProcedureHighlight::Update(const std::vector<ProcedureEntry>& entries, const ProcedureBrowserSettings& s,
                                          int caretLine, int index, int type, int line) {
  HighlightChange c;
  if (entries.empty()) return c;
  // Clears the remembered line so that the same caret line is evaluated again. With no entries the
  // function has already returned, so the request waits for the next call that has some.
  if (force_) {
    force_ = false;
    lastLine_ = -1;
  }
  if (caretLine == lastLine_) return c;
  int best;
  if (index >= 0) {
    // An index past the end counts as no entry and so removes the mark.
    best = index < int(entries.size()) ? index : -1;
    // Storing the row's line makes a following call with the caret on that line return early, so
    // the chosen row keeps its mark.
    lastLine_ = line;
  } else {
    const int L = line != -1 ? line : caretLine;
    lastLine_ = L;
    best = FindCaretEntry(entries, L, s.Sort);
  }
  (void)type;
  if (best >= 0 && best != lastCaretMarked_) {
    c.changed = true;
    if (s.HighlightProcedure || index >= 0) {
      // No row is unmarked when the marked one stays the same; -1 stands for none.
      c.unmark = marked_ != best ? marked_ : -1;
      c.mark = best;
      c.scroll = s.ScrollProcedure != 0;
      marked_ = best;
      markedType_ = entries[std::size_t(best)].type;
    }
    // Recorded even when highlighting is off, so that one entry is not reported as a change again
    // and again.
    lastCaretMarked_ = best;
    c.colourButtons = entries[std::size_t(best)].type <= EntryMarker;
  } else if (best < 0) {
    // With no entry for the line the old mark is removed and both memories are reset, so a later
    // return to the same entry counts as a change.
    c.changed = true;
    c.unmark = marked_;
    marked_ = markedType_ = -1;
    lastCaretMarked_ = -1;
  }
  return c;
}

QString ProcedureColorName(const QString& entryName, bool showModules) {
  if (!showModules) return entryName;
  // "Mod::Open" gives "Open", so a colour rule matches whether or not module names are shown.
  const qsizetype sep = entryName.indexOf("::");
  return sep < 0 ? entryName : entryName.mid(sep + 2);
}

std::vector<ProcedureRowColors> ProcedureRowColours(const std::vector<ProcedureEntry>& entries,
                                                    const std::vector<ProcedureColor>& colours,
                                                    const ProcedurePalette& palette, bool showModules, int marked) {
  std::vector<ProcedureRowColors> out(entries.size(), {palette.front, palette.back});
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const ProcedureEntry& e = entries[k];
    const bool marker = e.type == EntryMarker;
    if (marker) out[k].front = palette.marker;
    const QString name = ProcedureColorName(e.name, showModules);
    // All rules are tried and the last match wins for both colours. With "Draw" giving a back
    // colour and a later "DrawText" giving -1, "DrawTextBox" ends up with the palette's back
    // colour. The comparison is case-sensitive.
    for (const ProcedureColor& c : colours) {
      if (!name.startsWith(c.name)) continue;
      out[k].back = c.backColor != -1 ? c.backColor : palette.back;
      out[k].front = c.frontColor != -1 ? c.frontColor : marker ? palette.marker : palette.front;
    }
  }
  // Applied last, so the selection colours override any rule; a mark of -1 or past the end colours
  // nothing.
  if (marked >= 0 && std::size_t(marked) < out.size()) out[std::size_t(marked)] = {palette.selectionFront, palette.selectionBack};
  return out;
}

// Without ctrl only procedures are listed, with it all entries; shift adds each entry's text after
// its name.
QString ProcedureNamesText(const std::vector<ProcedureEntry>& entries, bool ctrl, bool shift) {
  QString out;
  for (const ProcedureEntry& e : entries) {
    if (!ctrl && e.type != EntryProcedure) continue;
    out += e.name;
    if (shift) out += e.text;
    out += "\r\n";
  }
  return out;
}

}  // namespace tw::ide
