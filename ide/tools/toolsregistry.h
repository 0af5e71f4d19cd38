// The tools of the tools panel: one record per registered tool and its table of twelve
// operations. The frame reaches a tool only through its table, so a tool joins by giving its
// table to SetToolFunctions before RegisterTools runs (see toolpages.cpp).
#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace tw::ide {

class PreferenceFile;
struct Preferences;
struct ToolsPanelTool;

// A slot a tool lacks stays null and is never called: its gate flag is 0.
struct ToolFunctions {
  int (*Create)(ToolsPanelTool& tool) = nullptr;
  int (*Destroy)(ToolsPanelTool& tool) = nullptr;
  int (*Resize)(ToolsPanelTool& tool, int width, int height) = nullptr;
  int (*Events)(ToolsPanelTool& tool, int gadget) = nullptr;
  // The tool's own group of the preference file.
  int (*PreferenceLoad)(ToolsPanelTool& tool, const PreferenceFile& file) = nullptr;
  int (*PreferenceSave)(ToolsPanelTool& tool, PreferenceFile& file) = nullptr;
  // The preferences window's page: working copy in, out, page made, read back and gone.
  int (*PreferenceStart)(ToolsPanelTool& tool) = nullptr;
  int (*PreferenceApply)(ToolsPanelTool& tool) = nullptr;
  int (*PreferenceCreate)(ToolsPanelTool& tool) = nullptr;
  int (*PreferenceDestroy)(ToolsPanelTool& tool) = nullptr;
  int (*PreferenceEvents)(ToolsPanelTool& tool, int gadget) = nullptr;
  // Nonzero when changed; with isShownPage the page's gadgets are compared, else the copy.
  int (*PreferenceChanged)(ToolsPanelTool& tool, int isShownPage) = nullptr;
};
// The ToolSlot bits (startuptables.h) of the slots a table fills.
std::uint32_t PresentSlots(const ToolFunctions& functions);

struct ToolsPanelTool {
  const ToolFunctions* Functions = nullptr;
  int NameIsLiteral = 0;
  int IsSeparateWindow = 0;
  int ToolWindow = -1;
  int WindowX = 0, WindowY = 0, WindowWidth = 250, WindowHeight = 460;
  int MinWidth = 0, MinHeight = 0;
  int StayOnTopGadget = -1;
  int StayOnTop = 0;
  int NeedPreferences = 0, NeedConfiguration = 0, NeedDestroy = 0;
  int ConfigurationWidth = 0, ConfigurationHeight = 0;
  QString ToolKey, PanelTitleKey, ToolNameKey;
  int DefaultPosition = 0;
  int Index = 0;  // place in the registration table
};

// The short title (tab, window, strip) and the long name (preferences lists, page title).
QString ToolTitle(const ToolsPanelTool& tool);
QString ToolLongName(const ToolsPanelTool& tool);

// Before RegisterTools: the table of the tool with this key. A tool without one shows an
// empty page whose slots do nothing. A table without slots takes a given one back.
void SetToolFunctions(const QString& toolKey, const ToolFunctions& functions);
// A built tool's own table, unless another was given (a test's).
void SetBuiltToolFunctions(const QString& toolKey, const ToolFunctions& functions);
// The tables the built tools give (toolpages.cpp).
void InstallToolPages();

// The tools-panel look from the settings: font (0 for none) and colours.
struct ToolsPanelStyle {
  int font = 0;
  bool useColors = true;
  int frontColor = 0, backColor = 16777215;
  bool noIndependantColors = true;
};
ToolsPanelStyle& toolsPanelStyle();
// Loads the font when "UseFont" is set and "Font" names one, frees the old one.
void SetToolsPanelStyle(const Preferences& prefs);
void ApplyToolsPanelStyle(int gadget);
// What a tool's Create calls for its gadgets: the style unless the tool is in a window of its
// own and "NoIndependantColors" keeps the default look there.
void ApplyToolStyle(const ToolsPanelTool& tool, int gadget);

class ToolsRegistry {
 public:
  // The ten records in table order, each with its table; a table whose slots differ from the
  // registration's operations is a programming fault and stops the program.
  void RegisterTools();
  bool registered() const { return !tools_.empty(); }

  // All records, in registration order (the preference file's order).
  const std::vector<std::unique_ptr<ToolsPanelTool>>& tools() const { return tools_; }
  ToolsPanelTool* tool(int index) const;
  // Exact, case-sensitive key.
  ToolsPanelTool* find(const QString& key) const;
  int indexOf(const ToolsPanelTool* tool) const;

  std::vector<ToolsPanelTool*> ToolList;  // registration order, or by default position
  std::vector<ToolsPanelTool*> PanelToolList;
  std::vector<ToolsPanelTool*> ConfiguredPanelTools;
  ToolsPanelTool* ShownToolPage = nullptr;
  ToolsPanelTool* SelectedConfigurationTool = nullptr;

  // After the preferences were read: the panel's tools, the window fields, and when the file
  // named no panel tools, ToolList by default position (registration order among equals).
  void TakePreferences(const Preferences& prefs, bool defaultPanel);
  // The preferences window's new panel order (indexes into the registration table), taken
  // over by the next RebuildToolsPanel; an index that names no tool is skipped.
  void ConfigurePanelTools(const std::vector<int>& indexes);
  // Before the preferences are written: the panel's tools and the window fields.
  void GivePreferences(Preferences& prefs) const;
  // The PreferenceLoad and PreferenceSave slots by index into the registration table.
  void PreferenceLoad(int index, const PreferenceFile& file);
  void PreferenceSave(int index, PreferenceFile& file);

  // The preferences window's rules: opening copies the panel into ConfiguredPanelTools and
  // starts every tool's page; Apply ends in the caller's RebuildToolsPanel.
  void PreferenceStart();
  void PreferenceApply();
  void PreferenceCreate(ToolsPanelTool& tool);
  void PreferenceDestroy();
  int PreferenceEvents(int gadget);
  bool PreferenceChanged();

 private:
  std::vector<std::unique_ptr<ToolsPanelTool>> tools_;
};

ToolsRegistry& toolsRegistry();

}  // namespace tw::ide
