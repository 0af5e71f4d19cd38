/*
 * Turns the preferences window's working values into a PreferenceFile and takes them back from
 * one. Export writes a Sections group of flags first, then one group per chosen part. Examining
 * reads those flags to tell what can be imported, and import repeats that examination itself
 * before it changes a value. Both directions must therefore agree on group names, key names and
 * numbering from 1. Reading or saving the file on disk is left to the caller.
 */
#include "exportimport.h"

#include "colors.h"

#include <algorithm>
#include <tuple>

namespace tw::ide {
namespace {

// The foreign colour file's key for colour entries 0 to 20.
constexpr const char* kForeignKeys[21] = {
    "ASMKeywordFore", "DefaultBack",  "KeyCommandFore", "CommentFore",     "ConstantFore",   "DefaultFore",
    "DefaultFore",    "DigitFore",    "OperatorsFore",  "VariableFore",    "QVProcedureFore", "SeparatorsFore",
    "StringFore",     "StructureFore", "LineNumberFore", "LineNumberBack", "BookmarkFore",   "CurrentLine",
    "DefaultFore",    "Selection",    "DefaultFore"};

QString n(int i) { return QString::number(i); }

// Called before addGroup, so that the title stands above the group's line.
void header(PreferenceFile& f, const QString& title) {
  f.addComment("");
  f.addComment(title);
  f.addComment("");
}

// The flag goes through the integer parser, so a text without leading digits counts as 0 and the
// part is not offered.
bool offered(const PreferenceFile& f, const char* key, const char* group) {
  return f.intValue("Sections", key, 0) != 0 && f.hasGroup(group);
}

}  // namespace

// Groups are written in sequence because each write goes to the group added last. With no part
// chosen the result holds comments only, which ExamineImportFile reports as Unknown.
PreferenceFile ExportPreferenceFile(const TransferParts& parts, const PreferenceTransfer& v) {
  PreferenceFile f;
  f.addComment("Tarnwick IDE Exported Preferences");
  f.addComment("");
  if (parts.any()) {
    f.addGroup("Sections");
    if (parts.shortcuts) f.writeInt("IncludeShortcuts", 1);
    if (parts.toolbar) f.writeInt("IncludeToolbar", 1);
    if (parts.colors) f.writeInt("IncludeColors", 1);
    if (parts.folding) f.writeInt("IncludeFolding", 1);
  }
  if (parts.shortcuts) {
    header(f, "Shortcut settings");
    f.addGroup("Shortcuts");
    const auto table = ShortcutTable();
    for (int i = 0; i < kShortcutCount; ++i) f.writeString(table[std::size_t(i)].key, ShortcutToPrefText(v.shortcuts[std::size_t(i)]));
  }
  if (parts.toolbar) {
    header(f, "Toolbar layout");
    f.addGroup("Toolbar");
    // The same capped number is written and looped over, so ItemCount matches the numbered pairs
    // that follow.
    const int count = std::min(int(v.toolbar.size()), kMaxToolbarItems);
    f.writeInt("ItemCount", count);
    for (int i = 1; i <= count; ++i) {
      f.writeString("Icon_" + n(i), v.toolbar[std::size_t(i - 1)].icon);
      f.writeString("Action_" + n(i), v.toolbar[std::size_t(i - 1)].action);
    }
  }
  if (parts.colors) {
    header(f, "Color settings");
    f.addGroup("Colors");
    for (int i = 0; i < kColorCount; ++i) {
      f.writeString(ColorKeyName(i), ColorToText(v.colors[std::size_t(i)]));
      f.writeInt(ColorKeyName(i) + "_Used", v.used[std::size_t(i)] ? 1 : 0);
    }
    // The tools panel's two colours lie outside the colour array, at key indexes 38 and 39, and
    // have no _Used key.
    f.writeString(ColorKeyName(ToolsPanelFrontColorIndex), ColorToText(v.toolsFront));
    f.writeString(ColorKeyName(ToolsPanelBackColorIndex), ColorToText(v.toolsBack));
  }
  if (parts.folding) {
    header(f, "Folding Keywords");
    f.addGroup("Folding");
    f.writeInt("StartWords", int(v.startWords.size()));
    f.writeInt("EndWords", int(v.endWords.size()));
    for (int i = 1; i <= int(v.startWords.size()); ++i) f.writeString("Start_" + n(i), v.startWords[i - 1]);
    for (int i = 1; i <= int(v.endWords.size()); ++i) f.writeString("End_" + n(i), v.endWords[i - 1]);
  }
  return f;
}

// Sections decides first; only without it does a DefaultFont key standing before any group mark a
// foreign colour file.
ImportOffer ExamineImportFile(const PreferenceFile& f) {
  ImportOffer offer;
  if (f.hasGroup("Sections")) {
    offer.format = ImportFormat::Exported;
    offer.parts.shortcuts = offered(f, "IncludeShortcuts", "Shortcuts");
    offer.parts.toolbar = offered(f, "IncludeToolbar", "Toolbar");
    offer.parts.colors = offered(f, "IncludeColors", "Colors");
    offer.parts.folding = offered(f, "IncludeFolding", "Folding");
  } else if (f.hasKey("", "DefaultFont")) {
    offer.format = ImportFormat::ForeignColors;
    offer.parts.colors = true;
  }
  return offer;
}

TransferParts ImportPreferenceFile(const PreferenceFile& f, const TransferParts& ticked, PreferenceTransfer& v) {
  const ImportOffer offer = ExamineImportFile(f);
  TransferParts taken;
  // Such a file holds colours only: it is read whatever is ticked.
  if (offer.format == ImportFormat::ForeignColors) {
    // Entries whose key is absent keep their colour, as do those from 21 on and the used flags.
    // One DefaultFore value fills entries 5, 6, 18 and 20.
    for (int i = 0; i < 21; ++i)
      // A colour holds 24 bits: more digits would give values no colour text writes, eight
      // F's the system's colours.
      if (f.hasKey("", kForeignKeys[i])) v.colors[std::size_t(i)] = HexColorValue(f.value("", kForeignKeys[i], {})) & 0xFFFFFF;
    taken.colors = true;
    return taken;
  }
  if (offer.format != ImportFormat::Exported) return taken;
  taken.shortcuts = ticked.shortcuts && offer.parts.shortcuts;
  taken.toolbar = ticked.toolbar && offer.parts.toolbar;
  taken.colors = ticked.colors && offer.parts.colors;
  taken.folding = ticked.folding && offer.parts.folding;
  if (taken.shortcuts) {
    const auto table = ShortcutTable();
    for (int i = 0; i < kShortcutCount; ++i) {
      int& key = v.shortcuts[std::size_t(i)];
      // A missing key falls back to the current shortcut, passed through the same text form.
      key = ShortcutFromPrefText(f.value("Shortcuts", table[std::size_t(i)].key, ShortcutToPrefText(key)));
    }
  }
  if (taken.toolbar) {
    // The layout holds 50 items.
    const int count = std::clamp(f.intValue("Toolbar", "ItemCount", int(v.toolbar.size())), 0, kMaxToolbarItems);
    // Resized before reading, so that each numbered item has a slot and, if its keys are missing,
    // a default: the present item, or an empty one where the list grew. A negative count becomes 0
    // and empties the toolbar.
    v.toolbar.resize(std::size_t(count));
    for (int i = 1; i <= count; ++i) {
      ToolbarItem& item = v.toolbar[std::size_t(i - 1)];
      item.icon = ConvertLegacyToolbarItem(f.value("Toolbar", "Icon_" + n(i), item.icon));
      item.action = f.value("Toolbar", "Action_" + n(i), item.action);
    }
  }
  if (taken.colors) {
    for (int i = 0; i < kColorCount; ++i) {
      int& color = v.colors[std::size_t(i)];
      color = ParseColorText(f.value("Colors", ColorKeyName(i), ColorToText(color)));
      // Any nonzero number is stored as 1; a missing key keeps the present state.
      v.used[std::size_t(i)] = f.intValue("Colors", ColorKeyName(i) + "_Used", v.used[std::size_t(i)]) ? 1 : 0;
    }
    v.toolsFront = ParseColorText(f.value("Colors", ColorKeyName(ToolsPanelFrontColorIndex), ColorToText(v.toolsFront)));
    v.toolsBack = ParseColorText(f.value("Colors", ColorKeyName(ToolsPanelBackColorIndex), ColorToText(v.toolsBack)));
  }
  if (taken.folding) {
    for (auto [count, prefix, words] : {std::tuple{"StartWords", "Start_", &v.startWords}, std::tuple{"EndWords", "End_", &v.endWords}}) {
      const int rows = std::clamp(f.intValue("Folding", count, 0), 0, kMaxFoldWords);
      // The list is replaced, not merged, so a missing count leaves it empty. Absent or empty
      // words are skipped: a count of 3 without Start_2 gives two words.
      words->clear();
      for (int i = 1; i <= rows; ++i)
        if (const QString w = f.value("Folding", prefix + n(i), {}); !w.isEmpty()) *words << w;
    }
  }
  return taken;
}

// Stops at the first character that is no hexadecimal digit, in either case: "1Ag" gives 1 * 16 +
// 10 = 26, and empty text gives 0.
int HexColorValue(const QString& text) {
  unsigned value = 0;
  for (QChar c : text) {
    const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
    if (digit < 0) break;
    // Unsigned, so that long input wraps instead of overflowing a signed int; only the last eight
    // digits count.
    value = value * 16 + unsigned(digit);
  }
  return int(value);
}

}  // namespace tw::ide
