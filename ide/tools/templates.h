// The code templates: the flattened tree, the templates file and the tree's moves, apart from
// the tool's gadgets.
#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

namespace tw::ide {

class PreferenceFile;

struct TemplateEntry {
  QString name;
  int isDirectory = 0;
  int level = 0;  // a folder's contents follow it with level + 1
  int expanded = 0;
  QString comment, code;  // escaped
};
// Display order, a folder followed by its contents.
std::vector<TemplateEntry>& TemplateList();

struct TemplatesSettings {
  int WindowX = 100, WindowY = 200, WindowWidth = 500, WindowHeight = 400;
  int Selection = -1, FirstVisible = 0, AskDelete = 1;
};
TemplatesSettings& templatesSettings();

// "\" doubled, then every line break (CR LF, a lone LF or CR) as "\n": one line in the file.
QString EscapeTemplateText(const QString& text);
// UnescapeText (utilities.h) reverses it.

// False when the text is no templates file: the list is then left as it was.
bool ReadTemplatesText(const QByteArray& text, std::vector<TemplateEntry>& list);
QByteArray TemplatesFileText(const std::vector<TemplateEntry>& list);
// The file of TemplateList(), written whole or not at all; false with the reason.
bool SaveTemplatesFile(const QString& path, QString* error = nullptr);
// Group "Templates", then the file.
void LoadTemplatesPreferences(const PreferenceFile& file, const QString& templatesFile);
void SaveTemplatesSettings(PreferenceFile& file);

// The end of an entry's contents: the next entry of its level or less (or the end).
int TemplateBlockEnd(const std::vector<TemplateEntry>& list, int entry);
// Where Add puts a new entry with `selected` (-1 none) chosen.
struct TemplatePlace {
  int index = 0, level = 0;
};
TemplatePlace TemplateAddPlace(const std::vector<TemplateEntry>& list, int selected);
// The sibling Up (before) or Down (after) moves to, -1 when the entry is at its folder's edge.
int TemplateUpTarget(const std::vector<TemplateEntry>& list, int entry);
int TemplateDownTarget(const std::vector<TemplateEntry>& list, int entry);
// Mode 1 before the target, 2 after it and its contents, 3 into a target folder as its first
// content (else before it). A folder takes its contents along. Returns the entry's new index;
// a target inside the entry's own contents moves nothing and gives -1.
int MoveTemplate(std::vector<TemplateEntry>& list, int entry, int target, int mode);
// The code to insert for a caret after `before` on its line: the leading blanks as they are,
// every other character a space, after every line break.
QString IndentedTemplateCode(const QString& escapedCode, const QString& before);

}  // namespace tw::ide
