/*
 * Turns a command given as words into plain text made by the tools' own logic, without opening a
 * window. The first word picks a branch, which reads its files, calls the tool's functions and
 * returns the finished text. Branches that work on source code share one scan step, which parses a
 * file and indexes its items. Errors come back as text too, so a caller sees "cannot read", "none"
 * or "usage" in place of a dump. The templates branch is the one that also writes: it saves the
 * list it read to the same file.
 */
#include "tooldumps.h"

#include "asciitable.h"
#include "colorpalettes.h"
#include "colorpicker.h"
#include "helptool.h"
#include "issuestool.h"
#include "procedurebrowser.h"
#include "templates.h"
#include "variableviewer.h"

#include <QFile>
#include <memory>

namespace tw::ide {

namespace {

// Held by pointer in the dumps, so the address of data stays fixed while a list of sources grows.
struct Scanned {
  QString name;
  ParserData data;
};

// Null when the file cannot be opened. The bytes are scanned as they are, and the index is built
// from the scanned items, so it has to come second.
std::unique_ptr<Scanned> scan(const QString& name) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  auto s = std::make_unique<Scanned>();
  s->name = name;
  ScanBytesForItems(f.readAll().toStdString(), s->data);
  BuildItemIndex(s->data, nullptr, true);
  return s;
}

std::string rows(const std::vector<ProcedureEntry>& entries, bool prototype) {
  std::string out;
  for (const ProcedureEntry& e : entries) out += ProcedureRowText(e, prototype).toStdString() + "\n";
  return out;
}

}  // namespace

std::string DumpTool(const QStringList& args) {
  // With no arguments this is an empty string, which matches no branch and ends in "usage".
  const QString what = args.value(0);
  if (what == "ascii") {
    std::string out;
    for (int code = 0; code < 256; ++code) {
      const AsciiRow r = AsciiTableRow(code);
      out += (r.columns[0] + "\t" + r.columns[1] + "\t" + r.columns[2] + "\t" + r.columns[3]).toStdString() + "\n";
    }
    return out;
  }
  // A wrong argument count skips the branch and falls through to "usage".
  if (what == "palette" && args.size() == 3) {
    QFile f(args[1]);
    if (!f.open(QIODevice::ReadOnly)) return "cannot read " + args[1].toStdString() + "\n";
    std::string out;
    for (const ColorPalette& p : ReadColorPalettes(f.readAll(), PaletteLanguageCode(args[2]))) {
      out += "palette " + p.Id.toStdString() + " \"" + p.Name.toStdString() + "\" " + std::to_string(p.Count()) + "\n";
      // Red sits in the lowest byte: 0x336699 prints as "153 102 51".
      for (const auto& [name, color] : p.Colors)
        out += "  " + std::to_string(color & 255) + " " + std::to_string(color >> 8 & 255) + " " +
               std::to_string(color >> 16 & 255) + " " + name.toStdString() + "\n";
    }
    return out;
  }
  if (what == "colorlayout" && (args.size() == 3 || (args.size() == 4 && args[3] == "alpha"))) {
    // Natural sizes of a common desktop font; the mode takes the whole area it is given.
    ColorPickerSizes z;
    // Fixed sizes keep the dump independent of the machine's fonts.
    z.modeWidths = {40, 40, 40, 50, 55, 50};
    z.modeHeight = 24, z.labelWidth = 16, z.labelHeight = 14, z.inputHeight = 22;
    z.buttonWidths = {90, 85, 85};
    z.buttonHeight = 24, z.checkBoxHeight = 20;
    // The condition above has checked the fourth word, so the count alone tells whether alpha is
    // on.
    const ColorPickerPlaces p =
        ColorPickerLayout(args[1].toInt(), args[2].toInt(), args.size() == 4, z, [](const PickerRect& a) { return a.h; });
    const auto rect = [](const char* name, const PickerRect& r) {
      return std::string(name) + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " +
             std::to_string(r.h) + "\n";
    };
    std::string out;
    for (const PickerRect& r : p.modeButtons) out += rect("mode", r);
    out += rect("area", p.modeArea) + rect("alpha", p.useAlpha) + rect("alphabar", p.alphaBar);
    out += "sideswatch " + std::to_string(p.SideSwatch) + "\n" + rect("swatch", p.swatch);
    // Labels and inputs are paired by index, so there must be an input for each label.
    for (std::size_t i = 0; i < p.labels.size(); ++i) out += rect("label", p.labels[i]) + rect("input", p.inputs[i]);
    out += rect("hex", p.hex);
    for (const PickerRect& r : p.buttons) out += rect("button", r);
    out += "history " + std::to_string(p.historyColumns) + " x " + std::to_string(p.historyRows) + "\n" +
           rect("history", p.history);
    return out;
  }
  // The branches below read args[1] without a check of their own.
  if (args.size() < 2) return "usage\n";
  if (what == "templates") {
    QFile f(args[1]);
    std::vector<TemplateEntry> list;
    if (!f.open(QIODevice::ReadOnly) || !ReadTemplatesText(f.readAll(), list)) return "cannot read " + args[1].toStdString() + "\n";
    // Closed before the same path is written again below.
    f.close();
    std::string out;
    // Two spaces per level; "- " marks an open folder and "+ " a closed one. A template at level 1
    // prints as "  name | comment | code".
    for (const TemplateEntry& e : list)
      out += std::string(std::size_t(2 * e.level), ' ') + (e.isDirectory ? (e.expanded ? "- " : "+ ") : "") +
             e.name.toStdString() + (e.isDirectory ? "" : " | " + e.comment.toStdString() + " | " + e.code.toStdString()) + "\n";
    // The save call takes no list, so the shared one is set first. A failed save adds a line after
    // the tree and does not replace it.
    TemplateList() = list;
    QString why;
    if (!SaveTemplatesFile(args[1], &why)) out += "not written: " + why.toStdString() + "\n";
    return out;
  }
  if (what == "help") {
    // An answer left out differs from an empty one: the first passes no value, the second an empty
    // string.
    const std::optional<QString> answer = args.size() > 2 ? std::optional(args[2]) : std::nullopt;
    const std::optional<HelpPage> page = HelpPageForWord(args[1], answer);
    if (!page) return "none\n";
    return HelpPageUrl("/help/", *page).toStdString() + "\n";
  }
  if (what == "procedures" || what == "highlight") {
    std::unique_ptr<Scanned> s = scan(args[1]);
    if (!s) return "cannot read " + args[1].toStdString() + "\n";
    ProcedureBrowserSettings settings;
    // A sort word left out counts as 0; "highlight" keeps the default sort and uses no filter.
    if (what == "procedures") settings.Sort = args.value(2).toInt();
    const std::vector<ProcedureEntry> entries =
        ProcedureBrowserEntries(s->data, settings, issueDefinitions(), what == "procedures" ? args.value(3) : QString());
    if (what == "procedures") return rows(entries, false);
    std::string out;
    // Each further argument is a line number, looked up with the sort the entries were built with;
    // a negative index means that no entry fits.
    for (int i = 2; i < args.size(); ++i) {
      const int k = FindCaretEntry(entries, args[i].toInt(), settings.Sort);
      out += args[i].toStdString() + " " + (k < 0 ? std::string("none") : ProcedureRowText(entries[std::size_t(k)], false).toStdString()) + "\n";
    }
    return out;
  }
  if (what == "issues") {
    bool csv = false;
    std::vector<DisplayIssue> issues;
    int files = 0;
    for (int i = 1; i < args.size(); ++i) {
      // The flag may stand anywhere among the files and is not counted as one.
      if (args[i] == "--csv") {
        csv = true;
        continue;
      }
      std::unique_ptr<Scanned> s = scan(args[i]);
      if (!s) return "cannot read " + args[i].toStdString() + "\n";
      CollectIssues(s->name, s->data, 0, issueDefinitions(), issues);
      ++files;
    }
    // Issues of all files share one list; the second argument is true from two files on.
    SortIssues(issues, files > 1);
    if (csv) return IssueListCsv(issues).toStdString();
    std::string out;
    for (const DisplayIssue& i : issues)
      out += (i.name + " | " + i.text + " | " + QString::number(i.line) + " | " + IssueFileColumn(i, QString()) + " | " +
              IssuePriorityText(i.priority))
                 .toStdString() +
             "\n";
    return out;
  }
  if (what == "variables" && args.size() >= 3) {
    const int kind = kVariableViewerKinds[std::size_t(VariableViewerKindIndex(args[1]))].itemKind;
    // The first file plays the active source and the rest the other sources: with a, b and c, b
    // and c go to others.
    std::vector<std::unique_ptr<Scanned>> sources;
    for (int i = 2; i < args.size(); ++i) {
      sources.push_back(scan(args[i]));
      if (!sources.back()) return "cannot read " + args[i].toStdString() + "\n";
    }
    std::vector<ScanSource> others;
    // These pointers look into sources, which must stay unchanged until the names are read.
    for (std::size_t i = 1; i < sources.size(); ++i) others.push_back({&sources[i]->data, nullptr, true});
    std::string out;
    for (const QString& n : VariableViewerNames(sources[0]->data, nullptr, others, kind, QString())) out += n.toStdString() + "\n";
    return out;
  }
  return "usage\n";
}

}  // namespace tw::ide
