/*
 * Loads and saves the list of external tools, turns their extension lists into file patterns and
 * picks the tools a trigger runs. A tool is known by its position: the index names its group in
 * the file, gives its menu number and is what SelectToolsForTrigger returns, so reordering the
 * list changes all three. Loading and writing go through the same group names and keys, and a
 * field added to one side has to be added to the other.
 */
#include "externaltools.h"

#include "preferencefile.h"

#include <QFileInfo>

namespace tw::ide {

namespace {

const char* const kInfoGroup = "ToolsInfo";

QString ToolGroup(int index) { return "Tool_" + QString::number(index); }

// Digits only (a "+" allowed): anything else is a damaged count, not a count.
int ReadToolCount(const PreferenceFile& file) {
  const QString text = file.value(kInfoGroup, "ToolCount", "0").trimmed();
  qsizetype i = text.startsWith('+') ? 1 : 0;
  if (i >= text.size()) return 0;
  for (qsizetype k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return 0;
  // A count of 250 is cut to 100 here, which bounds the loop in LoadToolsFile.
  return std::min(PreferenceFile::parseInt(text), kMaxExternalTools);
}

}  // namespace

// SelectToolsForTrigger sets clearsUnhandled for these same six numbers, 12 and 15 in its
// extension branch and the others through firstOnly; keep the two in step.
bool IsFileTrigger(int trigger) {
  return trigger == 10 || trigger == 11 || trigger == 12 || trigger == 15 || trigger == 16 || trigger == 17;
}

std::vector<ExternalTool> LoadToolsFile(const QString& path) {
  PreferenceFile file;
  file.load(path);
  std::vector<ExternalTool> tools;
  const int count = ReadToolCount(file);
  // The count alone decides how many groups are read. A missing group still adds a tool with
  // default values, so the tools after it keep their index and menu number.
  for (int i = 0; i < count; ++i) {
    const QString g = ToolGroup(i);
    ExternalTool t;
    t.Command = file.value(g, "Command", {});
    t.Arguments = file.value(g, "Arguments", {});
    t.WorkingDir = file.value(g, "WorkingDir", {});
    t.MenuItemName = file.value(g, "MenuItemName", {});
    t.Shortcut = file.intValue(g, "Shortcut", 0);
    t.ConfigLine = file.value(g, "ConfigLine", {});
    t.Trigger = file.intValue(g, "Trigger", 0);
    t.Flags = file.intValue(g, "Flags", 0);
    t.ReloadSource = file.intValue(g, "ReloadSource", 0);
    t.HideEditor = file.intValue(g, "HideEditor", 0);
    t.HideFromMenu = file.intValue(g, "HideFromMenu", 0);
    t.SourceSpecific = file.intValue(g, "SourceSpecific", 0);
    t.Deactivate = file.intValue(g, "Deactivate", 0);
    tools.push_back(std::move(t));
  }
  return tools;
}

namespace {

void WriteTools(PreferenceFile& file, const std::vector<ExternalTool>& tools) {
  file.addComment(" Quorvel IDE ToolsMenu Configuration");
  file.addComment("");
  file.addGroup(kInfoGroup);
  file.writeInt("ToolCount", int(tools.size()));
  for (int i = 0; i < int(tools.size()); ++i) {
    const ExternalTool& t = tools[i];
    file.addComment("");
    file.addComment("");
    file.addGroup(ToolGroup(i));
    file.writeString("Command", t.Command);
    file.writeString("Arguments", t.Arguments);
    file.writeString("WorkingDir", t.WorkingDir);
    file.writeString("MenuItemName", t.MenuItemName);
    file.writeInt("Shortcut", t.Shortcut);
    file.writeString("ConfigLine", t.ConfigLine);
    file.writeInt("Trigger", t.Trigger);
    file.writeInt("Flags", t.Flags);
    file.writeInt("ReloadSource", t.ReloadSource);
    file.writeInt("HideEditor", t.HideEditor);
    file.writeInt("HideFromMenu", t.HideFromMenu);
    file.writeInt("SourceSpecific", t.SourceSpecific);
    file.writeInt("Deactivate", t.Deactivate);
  }
}

}  // namespace

QByteArray ToolsFileBytes(const std::vector<ExternalTool>& tools) {
  PreferenceFile file;
  WriteTools(file, tools);
  return file.serialize();
}

bool SaveToolsFile(const QString& path, const std::vector<ExternalTool>& tools, QString* error) {
  PreferenceFile file;
  WriteTools(file, tools);
  return file.save(path, error);
}

// With the name "Fmt", a ConfigLine of "c, h," loses its blanks and the last comma and becomes
// "c,h", which gives "Fmt (*.c,*.h)|*.c;*.h|".
QString ToolPatternPair(const ExternalTool& tool) {
  QString ext = tool.ConfigLine;
  ext.remove(' ');
  if (ext.endsWith(',')) ext.chop(1);
  QString described = ext, pattern = ext;
  described.replace(",", ",*.");
  pattern.replace(",", ";*.");
  return tool.MenuItemName + " (*." + described + ")|*." + pattern + "|";
}

QString ToolsFilePatterns(const std::vector<ExternalTool>& tools) {
  QString out;
  for (const ExternalTool& t : tools)
    if (t.Trigger == 12 || t.Trigger == 15) out += ToolPatternPair(t);
  return out;
}

// "My Tool" becomes ",MY_TOOL,".
QString SourceSpecificKey(const QString& menuItemName) {
  return "," + menuItemName.trimmed().toUpper().replace(' ', '_') + ",";
}

bool SourceEnablesTool(const QString& enabledTools, const QString& menuItemName) {
  // The added commas let the first and last names of the list match too, and they keep "FMT" from
  // matching inside "FMT2". The search is case-sensitive, so the list has to hold the upper-case
  // form with underscores.
  return ("," + enabledTools + ",").contains(SourceSpecificKey(menuItemName));
}

ToolSelection SelectToolsForTrigger(const std::vector<ExternalTool>& tools, int trigger, int menuItem,
                                    const QString& triggerFileName) {
  ToolSelection out;
  const int count = int(tools.size());
  if (trigger == 0) {
    // Menu event 367 gives index 2. The lower bound in the next test keeps a smaller event number
    // from becoming a negative index.
    const int i = menuItem - kFirstToolMenuItem;
    if (menuItem >= kFirstToolMenuItem && i < count && !tools[i].Deactivate) out.tools.push_back(i);
    return out;
  }
  if (trigger == 12 || trigger == 15) {
    // Only the part after the last dot counts: "a.tar.GZ" gives "gz".
    const QString ext = QFileInfo(triggerFileName).suffix().toLower();
    for (int i = 0; i < count; ++i) {
      const ExternalTool& t = tools[i];
      if (t.Trigger != trigger || t.Deactivate) continue;
      for (const QString& field : t.ConfigLine.split(',')) {
        // An empty field ends this tool's list, so in "c,,h" the "h" is not looked at.
        if (field.isEmpty()) break;
        if (field.toLower().trimmed() == ext) {
          out.tools.push_back(i);
          out.clearsUnhandled = true;
          // Leaves only the field loop: a tool listing "c,C" is added once, and later tools that
          // name the extension are still added.
          break;
        }
      }
    }
    return out;
  }
  // For these four triggers the first active tool in list order takes the file alone. Other
  // triggers run every active match and leave clearsUnhandled false.
  const bool firstOnly = trigger == 10 || trigger == 11 || trigger == 16 || trigger == 17;
  for (int i = 0; i < count; ++i) {
    if (tools[i].Trigger != trigger || tools[i].Deactivate) continue;
    out.tools.push_back(i);
    if (firstOnly) {
      out.clearsUnhandled = true;
      break;
    }
  }
  return out;
}

}  // namespace tw::ide
