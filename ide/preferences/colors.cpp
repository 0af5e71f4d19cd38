#include "colors.h"

#include "preferencefile.h"

#include "os/files.h"

#include <algorithm>

namespace tw::ide {

namespace {

constexpr const char* kKeys[kSchemeColorCount] = {
    "ASMKeywordColor", "BackgroundColor", "BasicKeywordColor", "CommentColor", "ConstantColor", "LabelColor",
    "NormalTextColor", "NumberColor", "OperatorColor", "PointerColor", "QuorKeywordColor", "SeparatorColor",
    "StringColor", "StructureColor", "LineNumberColor", "LineNumberBackColor", "MarkerColor", "CurrentLineColor",
    "SelectionColor", "SelectionFrontColor", "CursorColor", "Debugger_LineColor", "Debugger_LineSymbolColor",
    "Debugger_ErrorColor", "Debugger_ErrorSymbolColor", "Debugger_BreakPointColor", "Debugger_BreakpoinSymbolColor",
    "DisabledBackColor", "GoodBraceColor", "BadBraceColor", "ProcedureBackColor", "CustomKeywordColor",
    "Debugger_WarningColor", "Debugger_WarningSymbolColor", "IndentColor", "ModuleColor", "SelectionRepeatColor",
    "PlainBackground", "ToolsPanel_FrontColor", "ToolsPanel_BackColor"};

constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

std::array<ColorScheme, 3> makeBuiltIns() {
  std::array<ColorScheme, 3> s;
  s[0].Name = "Tarnwick";
  s[0].IsDefault = 1;
  s[0].Colors = {rgb(128, 0, 128),   rgb(255, 255, 255), rgb(35, 123, 195),  rgb(1, 144, 0),     rgb(146, 75, 114),
                 0,                  0,                  0,                  0,                  0,
                 rgb(67, 155, 243),  0,                  rgb(67, 155, 243),  0,                  rgb(128, 128, 128),
                 rgb(240, 240, 240), 0,                  rgb(248, 248, 248), rgb(10, 36, 106),   rgb(255, 255, 255),
                 0,                  rgb(255, 255, 0),   rgb(255, 255, 0),   rgb(255, 0, 0),     rgb(255, 0, 0),
                 rgb(0, 255, 255),   rgb(0, 255, 255),   rgb(245, 245, 245), rgb(0, 0, 204),     rgb(204, 0, 0),
                 rgb(255, 255, 255), 0,                  rgb(255, 128, 0),   rgb(255, 128, 0),   rgb(0, 128, 0),
                 0,                  rgb(171, 236, 250), rgb(255, 255, 255), 0,                  rgb(255, 255, 255)};
  s[1].Name = "Quorvel";
  s[1].Colors = {rgb(146, 75, 114),  rgb(255, 255, 223), rgb(0, 102, 102),   rgb(0, 170, 170),   rgb(146, 75, 114),
                 0,                  0,                  0,                  0,                  0,
                 rgb(0, 102, 102),   0,                  rgb(0, 128, 255),   0,                  rgb(128, 128, 128),
                 rgb(255, 255, 215), rgb(0, 170, 170),   rgb(255, 255, 183), rgb(192, 192, 192), 0,
                 0,                  rgb(232, 232, 255), rgb(232, 232, 255), rgb(255, 0, 0),     rgb(255, 0, 0),
                 rgb(0, 255, 255),   rgb(0, 255, 255),   rgb(248, 248, 248), rgb(0, 102, 102),   rgb(255, 0, 0),
                 rgb(255, 255, 223), rgb(0, 0, 102),     rgb(255, 208, 0),   rgb(255, 208, 0),   rgb(0, 170, 170),
                 0,                  rgb(176, 255, 167), rgb(255, 255, 223), 0,                  rgb(255, 255, 223)};
  s[2].Name = "Accessibility";
  s[2].IsAccessibility = 1;
  s[2].Colors = {0,                  rgb(255, 255, 255), rgb(0, 0, 255),     rgb(255, 0, 0),     0,
                 0,                  0,                  0,                  0,                  0,
                 rgb(9, 0, 0),       0,                  0,                  0,                  rgb(255, 255, 255),
                 0,                  0,                  rgb(255, 255, 255), kSystemColor,       kSystemColor,
                 0,                  rgb(255, 255, 0),   rgb(255, 255, 0),   rgb(255, 0, 0),     rgb(255, 0, 0),
                 rgb(0, 128, 0),     rgb(0, 128, 0),     rgb(192, 192, 192), 0,                  rgb(255, 0, 0),
                 rgb(255, 255, 255), 0,                  rgb(255, 128, 0),   rgb(255, 128, 0),   rgb(255, 0, 0),
                 0,                  rgb(255, 255, 255), rgb(255, 255, 255), 0,                  rgb(255, 255, 255)};
  return s;
}

QString withoutBlanks(QString text) {
  text.remove(' ');
  text.remove('\t');
  return text;
}

}  // namespace

QString ColorKeyName(int index) {
  return index >= 0 && index < kSchemeColorCount ? QString::fromLatin1(kKeys[index]) : QString();
}

const std::array<ColorScheme, 3>& BuiltInColorSchemes() {
  static const std::array<ColorScheme, 3> schemes = makeBuiltIns();
  return schemes;
}

std::vector<ColorScheme>& colorSchemes() {
  static std::vector<ColorScheme> list;
  return list;
}

int ParseColorText(const QString& text) {
  QString t = withoutBlanks(text).toUpper();
  // The system's selection colours, which no RGB text stands for.
  if (t == "-1") return kSystemColor;
  t.remove("RGB(");
  t.remove(')');
  const QStringList fields = t.split(',');
  int rgbParts[3] = {0, 0, 0};
  // Each part is held to 0..255, so that a large one cannot spill into the next.
  for (int i = 0; i < 3 && i < fields.size(); ++i)
    rgbParts[i] = std::clamp(PreferenceFile::parseInt(fields[i]), 0, 255);
  return rgbParts[0] | (rgbParts[1] << 8) | (rgbParts[2] << 16);
}

QString ColorToText(int color) {
  if (color == kSystemColor) return QStringLiteral("-1");
  return QStringLiteral("RGB(%1, %2, %3)").arg(color & 0xFF).arg((color >> 8) & 0xFF).arg((color >> 16) & 0xFF);
}

void RemoveColorScheme(const QString& name) {
  if (name.isEmpty()) return;
  std::vector<ColorScheme>& list = colorSchemes();
  const auto it = std::find_if(list.begin(), list.end(), [&](const ColorScheme& s) { return s.Name == name; });
  if (it != list.end()) list.erase(it);
}

std::optional<ColorScheme> ReadColorSchemeFile(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  PreferenceFile file;
  if (!file.load(path)) return std::nullopt;
  if (!file.hasGroup("Sections") || file.intValue("Sections", "IncludeColors", 0) != 1 || !file.hasGroup("Colors"))
    return std::nullopt;
  ColorScheme scheme;
  QString name = path.section('/', -1);
  if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0) name.truncate(dot);
  scheme.Name = name;
  scheme.File = path;
  file.setGroup("Colors");
  for (int i = 0; i < kSchemeColorCount; ++i) {
    int color = kUnsetColor;
    const QString text = file.readString(ColorKeyName(i), QString());
    if (!text.isEmpty() && file.readInt(ColorKeyName(i) + "_Used", 1) == 1)
      color = text.contains("RGB", Qt::CaseInsensitive) || text.trimmed() == "-1"
                  ? ParseColorText(text)
                  : (PreferenceFile::parseInt(text) & 0xFFFFFF);
    scheme.Colors[std::size_t(i)] = color;
  }
  return scheme;
}

void LoadColorSchemes(const QString& installationFolder) {
  std::vector<ColorScheme>& list = colorSchemes();
  if (!list.empty()) return;
  for (const ColorScheme& s : BuiltInColorSchemes()) list.push_back(s);
  if (!installationFolder.isEmpty()) {
    QString folder = installationFolder;
    if (!folder.endsWith('/')) folder += '/';
    folder += "colorschemes/";
    std::vector<os::FolderEntry> entries;
    if (os::listFolder(folder.toStdString(), entries)) {
      for (const os::FolderEntry& e : entries) {
        const QString name = QString::fromStdString(e.name);
        const qsizetype dot = name.lastIndexOf('.');
        if (e.isFolder || dot < 0 || name.mid(dot + 1).toLower() != "prefs") continue;
        if (const auto scheme = ReadColorSchemeFile(folder + name)) {
          RemoveColorScheme(scheme->Name);
          list.push_back(*scheme);
        }
      }
    }
    if (list.size() > 3)
      std::stable_sort(list.begin(), list.end(), [](const ColorScheme& a, const ColorScheme& b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
      });
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].Name != "Accessibility") continue;
    ColorScheme s = list[i];
    s.IsAccessibility = 1;
    list.erase(list.begin() + qsizetype(i));
    list.push_back(s);
    break;
  }
}

bool ApplyColorTable(ColorTable& t) {
  for (ColorEntry& e : t) e.DisplayValue = e.Value;
  const auto fallback = [&](int entry, int from) {
    if (!t[entry].Enabled) t[entry].DisplayValue = t[from].DisplayValue;
  };
  // The order matters: a fallback replaced earlier passes its replacement on.
  fallback(CurrentLineColor, BackgroundColor);
  fallback(LineNumberBackColor, BackgroundColor);
  fallback(LineNumberColor, NormalTextColor);
  fallback(MarkerColor, LineNumberColor);
  fallback(ASMKeywordColor, NormalTextColor);
  fallback(BasicKeywordColor, NormalTextColor);
  fallback(CustomKeywordColor, BasicKeywordColor);
  for (int e : {CommentColor, ConstantColor, LabelColor, NumberColor, OperatorColor, PointerColor, QuorKeywordColor,
                SeparatorColor, StringColor, StructureColor, ModuleColor})
    fallback(e, NormalTextColor);
  for (int e : {Debugger_LineSymbolColor, Debugger_ErrorSymbolColor, Debugger_WarningSymbolColor,
                Debugger_BreakpoinSymbolColor})
    fallback(e, LineNumberColor);
  for (int e : {Debugger_LineColor, Debugger_ErrorColor, Debugger_WarningColor, Debugger_BreakPointColor})
    fallback(e, BackgroundColor);
  fallback(GoodBraceColor, SeparatorColor);
  fallback(BadBraceColor, SeparatorColor);
  fallback(DisabledBackColor, BackgroundColor);
  fallback(IndentColor, CommentColor);
  bool procedureBackground = false;
  if (!t[ProcedureBackColor].Enabled) t[ProcedureBackColor].DisplayValue = t[BackgroundColor].DisplayValue;
  else procedureBackground = t[ProcedureBackColor].DisplayValue != t[BackgroundColor].DisplayValue;
  fallback(SelectionRepeatColor, SelectionColor);
  return procedureBackground;
}

bool ColorSchemeMatches(const ColorScheme& scheme, const ColorTable& table) {
  for (int i = 0; i < kColorCount; ++i) {
    if (i == SelectionColor || i == SelectionFrontColor) continue;
    const int c = scheme.Colors[std::size_t(i)];
    if (c >= 0 && c != table[std::size_t(i)].Value) return false;
  }
  return true;
}

const ColorScheme* FindMatchingColorScheme(const ColorTable& table) {
  for (const ColorScheme& s : colorSchemes())
    if (ColorSchemeMatches(s, table)) return &s;
  return nullptr;
}

int DerivedSchemeColor(const ColorScheme& scheme, int index, const SystemColors& system) {
  // A scheme that leaves its background or text colour unset derives from the colour those
  // would be given, so that nothing derived is itself unset.
  const int background = scheme.Colors[BackgroundColor] < 0 ? 0xFFFFFF : scheme.Colors[BackgroundColor];
  const int normal = scheme.Colors[NormalTextColor] < 0 ? 0xFFFFFF - background : scheme.Colors[NormalTextColor];
  switch (index) {
    case BackgroundColor: return 0xFFFFFF;
    case NormalTextColor: return 0xFFFFFF - background;
    case LineNumberBackColor: case CurrentLineColor: case Debugger_LineColor: case Debugger_ErrorColor:
    case Debugger_BreakPointColor: case DisabledBackColor: case ProcedureBackColor: case Debugger_WarningColor:
    case PlainBackground: case ToolsPanelBackColorIndex:
      return background;
    case SelectionColor: case SelectionRepeatColor: return system.highlight;
    case SelectionFrontColor: return system.highlightText;
    default: return normal;
  }
}

bool AccessibilityColorRowsEnabled(const ColorScheme* scheme, bool enableAccessibility) {
  if (enableAccessibility) return false;
  return !(scheme && (scheme->IsAccessibility || scheme->Colors[SelectionColor] == kSystemColor ||
                      scheme->Colors[SelectionFrontColor] == kSystemColor));
}

void ApplyColorSchemeToEditValues(const ColorScheme& scheme, ColorEditValues& v, const SystemColors& system) {
  v.toolsPanelFront = scheme.Colors[ToolsPanelFrontColorIndex];
  v.toolsPanelBack = scheme.Colors[ToolsPanelBackColorIndex];
  ColorTable& t = *v.table;
  for (int i = 0; i < kColorCount; ++i) t[std::size_t(i)].EditValue = scheme.Colors[std::size_t(i)];
  if (scheme.IsDefault || scheme.IsAccessibility || v.enableAccessibility || t[SelectionColor].EditValue == -1) {
    t[SelectionColor].EditValue = system.highlight;
    t[SelectionFrontColor].EditValue = system.highlightText;
  }
  // Derived from the scheme's own values, so the order of the entries does not matter.
  for (int i = 0; i < kColorCount; ++i)
    if (t[std::size_t(i)].EditValue < 0) t[std::size_t(i)].EditValue = DerivedSchemeColor(scheme, i, system);
  if (v.toolsPanelFront < 0) v.toolsPanelFront = DerivedSchemeColor(scheme, ToolsPanelFrontColorIndex, system);
  if (v.toolsPanelBack < 0) v.toolsPanelBack = DerivedSchemeColor(scheme, ToolsPanelBackColorIndex, system);
}

}  // namespace tw::ide
