// The project file: recognising it, checking its version, reading it into the project model
// and writing the model back, with what the IDE does not know kept in place.
#pragma once
#include "project.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tw::ide {

struct CompileTarget;

extern const QString kProjectNamespace;  // "urn:tarnwick:project"
constexpr qint64 kMaxProjectFileSize = 10485760;

// The questions and messages of the readers and the writer; the main window answers them.
class ProjectMessages {
 public:
  virtual ~ProjectMessages() = default;
  virtual bool AskYesNo(const QString& title, const QString& text) = 0;
  virtual void ShowError(const QString& title, const QString& text) = 0;
  virtual void PrintConsole(const QString& text) = 0;  // build mode
};

// The bytes of a regular file below the size limit; false for anything else.
bool ReadProjectBytes(const QString& fileName, std::string& bytes);
// The root of a project document; null when the bytes are no project file.
std::shared_ptr<XmlElement> ParseProjectDocument(const std::string& bytes);

bool IsProjectFile(const QString& fileName);
// The project's name, empty when it is no project file; a file unchanged since the last call
// is not read again.
QString ReadProjectName(const QString& fileName);
const XmlElement* FindProjectSection(const XmlElement& root, const char* name);
// 100 × the number's value, from its decimal digits ("1.15" is 115); 0 when there is none.
int ProjectVersionNumber(const QString& text);
bool CheckProjectVersion(const QString& fileName, const XmlElement& root, ProjectMessages& messages, bool buildMode);

// Steps of the load that read the document: the state as a project opens, the sections, the
// files and the targets (each a new id), then the files sorted by SortIndex.
void ReadProject(const XmlElement& root, const QString& fileName, const QString& codeFileExtensions,
                 ProjectState& state, std::vector<std::unique_ptr<CompileTarget>>& targets);

// The project panel as the writer needs it; the panel fills it.
struct PanelItem {
  int level = 0;
  bool expanded = false;
  ProjectFile* file = nullptr;  // null for folders and the two root items
};
class ProjectPanel {
 public:
  virtual ~ProjectPanel() = default;
  virtual void RefreshProjectPanel() = 0;
  virtual std::vector<PanelItem> Items() = 0;
};

// What a write stamps into the file.
struct ProjectWriteContext {
  std::function<qint64()> clock;  // wall-clock seconds
  QString user, host;
  QString creator;  // the default compiler's version text
};

// The attributes and children of a kept element that the reader does not know at its place
// ("project", "config", "file", "target", ...), in an element of the same name.
XmlElement UnknownContent(const XmlElement& kept, const QString& place);

void StoreProjectPanelStates(ProjectPanel* panel);
XmlElement& AddProjectSection(XmlElement& root, const QString& name);
XmlElement& AddXmlTextNode(XmlElement& parent, const QString& name, const QString& text);
std::string BuildProjectDocument(const ProjectState& state, const std::vector<std::unique_ptr<CompileTarget>>& targets,
                                 const ProjectWriteContext& context);
// Writes the file in one piece (a failure keeps the old one); "SaveError" when showError.
bool SaveProject(ProjectState& state, const std::vector<std::unique_ptr<CompileTarget>>& targets,
                 const ProjectWriteContext& context, ProjectPanel* panel, ProjectMessages* messages, bool showError);

}  // namespace tw::ide
