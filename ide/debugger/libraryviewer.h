// The library viewer of a debugged program, its registry of viewer entries (four built in,
// then the plug-ins of the installation's debugger/ folder) and the built-in image view.
#pragma once
#include <QString>

#include <list>

#include "instances.h"
#include "libraryviewer_plugin.h"

namespace tw::ide {

struct LibraryViewerEntry {
  QString LibraryID;
  void* LibraryHandle = nullptr;  // none for a built-in entry
  EndViewerFunction EndViewer = nullptr;
  DisplayObjectFunction DisplayObject = nullptr;
  RemoveObjectFunction RemoveObject = nullptr;
  GetObjectWidthFunction GetObjectWidth = nullptr;
  GetObjectHeightFunction GetObjectHeight = nullptr;
  SetObjectSizeFunction SetObjectSize = nullptr;
  ProcessEventsFunction ProcessEvents = nullptr;
};
extern std::list<LibraryViewerEntry> LibraryViewerPlugins;

// The start-up's four built-in entries: image, sprite, 3D sprite and XML.
void RegisterLibraryViewerEntries();
// Where the plug-ins are (with a trailing "/") and where their problems are logged.
void SetLibraryViewerFolders(const QString& pluginFolder, const QString& logFile);
// Once per run: loads, checks and registers the plug-ins, logging every problem.
void LoadLibraryViewerPlugins();
void LogLibraryViewerPlugin(const QString& path, const QString& text);
// Ends and releases every plug-in and empties the registry.
void UnloadLibraryViewerPlugins();
// Tests: as before the first loading of a run.
void ResetLibraryViewerPlugins();

// The image entries' view: an image gadget of the record's picture; 0 when the record is
// outside its limits or nothing can be made.
int CreateImageObjectView(unsigned long long windowId, const void* data, int size);
int FreeImageObjectView(int object);
int ImageObjectWidth(int object);
int ImageObjectHeight(int object);
// The XML entry's view record: the parsed document first.
struct XmlObjectView {
  void* Document = nullptr;
  void (*FreeDocument)(void*) = nullptr;
};
int CreateXmlObjectView(unsigned long long windowId, const void* data, int size);
int FreeXmlObjectView(int view);
void ResizeXmlObjectView(int view, int width, int height);
void XmlObjectViewEvent(int view, int gadget, int eventType);

void OpenLibraryViewer(DebuggerInstance* instance);
void LibraryViewerWindowEvents(DebuggerInstance* instance, int event);
void UpdateLibraryViewerTexts(DebuggerInstance* instance);
void UpdateLibraryViewerState(DebuggerInstance* instance);
void ClearLibraryViewerObjects(DebuggerInstance* instance);

}  // namespace tw::ide
