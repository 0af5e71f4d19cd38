/*
 * Runs the library viewer window of a debugged program and keeps the one registry of viewer
 * entries that all instances share. Opening a window first loads the plug-in folder, at most once
 * until a reset; each accepted plug-in joins the registry behind whatever is already there. Gadget
 * ids and selection live in the instance, while the folder, the log state and the text font are
 * shared in this unit. The folders must be set before the first opening, because an empty folder
 * also counts as loaded. The built-in image view turns a raw picture record into an image and a
 * gadget.
 */
#include "libraryviewer.h"

#include <dlfcn.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <map>

#include "debuggerhost.h"
#include "debuggerwindows.h"
#include "os/text.h"
#include "qv.h"
#include "ui_utilities.h"
#include "windowkit.h"

namespace tw::ide {

// A std::list, so a reference to one entry stays valid while others are added or removed.
std::list<LibraryViewerEntry> LibraryViewerPlugins;

namespace {

constexpr int kIdBufferSize = 2002;
// The IDE's image buffers: 24-bit blue, green, red; 32-bit blue, green, red and a fourth byte;
// rows top-down.
constexpr std::int32_t kBuffer24 = 16, kBuffer32 = 64;

QString pluginFolder, logFile;
bool pluginsLoaded = false;
// Doubles as the marker that nothing has been logged yet: while it is empty, the next log line
// starts a new file.
QString lastLoggedPath;
int textAreaFont = 0;

std::map<int, XmlObjectView*>& xmlViews() {
  static std::map<int, XmlObjectView*> views;
  return views;
}

// Reads a little-endian value byte by byte, so p needs no alignment. Each byte is widened to
// unsigned before its shift, since a top byte of 128 or more shifted by 24 would not fit a signed
// int.
std::int32_t readInt32(const unsigned char* p) {
  return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

bool createGadgets(DebuggerInstance& instance, int window);

// Ties the slot, title key, stored place and gadget builder together for the shared window
// functions. Opening uses the whole record; closing passes only its place, so both work on the
// same preferences.
const DebuggerWindowKind kLibraryViewerWindow = {
    SlotLibraryViewer,
    "LibraryViewerTitle",
    {&Preferences::LibraryViewerX, &Preferences::LibraryViewerY, &Preferences::LibraryViewerWidth,
     &Preferences::LibraryViewerHeight, &Preferences::LibraryViewerMaximize},
    createGadgets,
};

// Kept apart from the building of the gadgets so that a later text update can run it again.
// Callers lay the window out afterwards, because the label and button widths follow from their
// texts.
void setTexts(const LibraryViewerGadgets& g) {
  qv::SetGadgetText(g.Label, DebuggerText("SelectLibrary") + ":");
  qv::SetGadgetText(g.Update, DebuggerText("Update"));
}

// Builds the gadgets at zero size; layout gives them their places once the window is shown. The
// result tells whether the outer splitter, which holds the lists and views, could be made.
bool createGadgets(DebuggerInstance& instance, int window) {
  LibraryViewerGadgets& g = instance.Library;
  g = {};
  qv::UseGadgetList(window);
  g.ObjectContainer = qv::ContainerGadget(qv::Any, 0, 0, 0, 0, qv::ContainerSingle);
  // Closed at once so that the gadgets that follow are not placed inside this hidden container.
  qv::CloseGadgetList();
  qv::HideGadget(g.ObjectContainer, true);
  g.Label = qv::TextGadget(qv::Any, 0, 0, 0, 0, QString(), qv::TextRight);
  g.LibraryList = qv::ComboBoxGadget(qv::Any, 0, 0, 0, 0);
  g.Update = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  g.ObjectList = qv::ListIconGadget(qv::Any, 0, 0, 0, 0, QString(), 20,
                                    qv::ListIconFullRowSelect | qv::ListIconAlwaysShowSelection);
  g.TextArea = qv::EditorGadget(qv::Any, 0, 0, 0, 0, qv::EditorReadOnly);
  // Loaded by the first viewer and then shared by later ones. A failed load leaves 0, so the text
  // area keeps its default font and the next window tries again.
  if (!textAreaFont) textAreaFont = qv::LoadFont(qv::Any, "Courier New", 10);
  if (textAreaFont) qv::SetGadgetFont(g.TextArea, textAreaFont);
  g.DisplayArea = qv::ScrollAreaGadget(qv::Any, 0, 0, 0, 0, 200, 200, 10);
  qv::CloseGadgetList();
  // The inner splitter has to exist before the outer one, which takes it as its second part.
  g.InnerSplitter = qv::SplitterGadget(qv::Any, 0, 0, 0, 0, g.TextArea, g.DisplayArea, qv::SplitterVertical | qv::SplitterFirstFixed);
  g.OuterSplitter = qv::SplitterGadget(qv::Any, 0, 0, 0, 0, g.ObjectList, g.InnerSplitter, qv::SplitterFirstFixed);
  for (int splitter : {g.InnerSplitter, g.OuterSplitter}) {
    qv::SetGadgetAttribute(splitter, qv::AttributeFirstMinimumSize, 20);
    qv::SetGadgetAttribute(splitter, qv::AttributeSecondMinimumSize, 20);
  }
  // The list is created with one untitled column. Removing it makes the real column count agree
  // with ObjectListColumns, which starts at 0.
  qv::RemoveGadgetColumn(g.ObjectList, 0);
  instance.ObjectListColumns = 0;
  setTexts(g);
  return g.OuterSplitter != 0;
}

// Places the top row and gives the rest to the splitter, with margins of 10. For a 600 by 400
// window with bw 100, bh 25 and lw 120, the label ends at 130, the list runs from 140 to 480 and
// the button from 490 to 590. The splitter then starts at 40 and is 350 high, ending at 390.
void layout(DebuggerInstance& instance) {
  const int window = instance.Windows[SlotLibraryViewer];
  if (!qv::IsWindow(window)) return;
  const LibraryViewerGadgets& g = instance.Library;
  const int W = qv::WindowWidth(window), H = qv::WindowHeight(window);
  int bw = 0, bh = 0;
  qv::GetRequiredSize(g.Update, bw, bh);
  bw = std::max(bw, 100);
  bh = std::max(bh, RequiredHeight(g.LibraryList));
  const int lw = std::max(RequiredWidth(g.Label), 120);
  qv::ResizeGadget(g.Label, 10, 10, lw, bh);
  qv::ResizeGadget(g.LibraryList, lw + 20, 10, W - lw - bw - 40, bh);
  qv::ResizeGadget(g.Update, W - bw - 10, 10, bw, bh);
  qv::ResizeGadget(g.OuterSplitter, 10, bh + 15, W - 20, H - bh - 25);
}

// The splitter positions are read before the window is closed, while their gadgets still exist. A
// minimized or maximized window leaves the stored positions as they were.
void close(DebuggerInstance* instance) {
  const LibraryViewerGadgets& g = instance->Library;
  Preferences& s = debuggerSettings();
  DebuggerHost* host = debuggerHost();
  const int window = instance->Windows[SlotLibraryViewer];
  // The splits are part of the place: kept by the same rule.
  if (host && window && s.MemorizeWindows) {
    const DebuggerWindowGeometry geometry = host->WindowGeometry(window);
    if (!geometry.minimized && !geometry.maximized) {
      s.LibraryViewerSplitter1 = qv::GetGadgetState(g.OuterSplitter);
      s.LibraryViewerSplitter2 = qv::GetGadgetState(g.InnerSplitter);
    }
  }
  CloseDebuggerWindow(instance, SlotLibraryViewer, kLibraryViewerWindow.place);
}

// Bytes to the first zero or the end, as UTF-8 with the Windows-1252 fallback.
QString idOf(const char* buffer) {
  // The search is bounded by the buffer size, so an ID without a terminator ends at the buffer's
  // end instead of running on.
  const void* zero = std::memchr(buffer, 0, kIdBufferSize);
  const std::size_t length = zero ? std::size_t(static_cast<const char*>(zero) - buffer) : std::size_t(kIdBufferSize);
  return QString::fromStdString(os::lenientUtf8(std::string_view(buffer, length)));
}

// Sorted by case-folded name, then by bytes, as every listing.
QStringList pluginFiles(const QDir& folder) {
  // Directories named like a plug-in are listed here too; the loader skips them with its isFile
  // check.
  QStringList names = folder.entryList({"*.so"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int folded = a.toCaseFolded().compare(b.toCaseFolded());
    // Names that differ only in case are ordered by their bytes, so "Lib.so" comes before "lib.so"
    // and the load order does not depend on the file system.
    return folded != 0 ? folded < 0 : a.toUtf8() < b.toUtf8();
  });
  return names;
}

// Loads one plug-in, runs its init and registers it if the required functions are present. Each
// rejection is logged and closes the library again, so a bad plug-in does not stop the ones after
// it.
void loadPlugin(const QString& path) {
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call. RTLD_LOCAL keeps the
  // exports out of the global scope, which matters because plug-ins all export the same names.
  void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return LogLibraryViewerPlugin(path, "Cannot load the DLL!");
  auto symbol = [library](const char* name) { return dlsym(library, name); };
  auto init = reinterpret_cast<InitLibraryPluginFunction>(symbol("InitLibraryPlugin"));
  const QString initLine = "Function: InitLibraryPlugin(*IdBuffer)";
  if (!init) {
    LogLibraryViewerPlugin(path, initLine);
    LogLibraryViewerPlugin(path, "  Init function missing! Not a valid LibraryViewer Plugin DLL.");
    dlclose(library);
    return;
  }
  char buffer[kIdBufferSize];
  // Writes a space and a zero byte in turn. A plug-in that leaves the buffer untouched therefore
  // yields the one-character ID " ", which the trim below turns into an empty one and rejects.
  for (int i = 0; i < kIdBufferSize; i += 2) buffer[i] = ' ', buffer[i + 1] = 0;
  buffer[kIdBufferSize - 2] = 0;
  if (init(buffer) == 0) {
    LogLibraryViewerPlugin(path, initLine);
    LogLibraryViewerPlugin(path, "  Returnvalue was 0! Plugin not correctly initialized.");
    dlclose(library);
    return;
  }
  const QString id = idOf(buffer);
  if (TrimSpaces(id).isEmpty()) {
    LogLibraryViewerPlugin(path, initLine);
    LogLibraryViewerPlugin(path, "  *IdBuffer is empty. A Library ID String must be put there.");
    dlclose(library);
    return;
  }
  // Registered before the checks are done. Since the entry is the last in the list, a rejection
  // can take it back with pop_back.
  LibraryViewerEntry& e = LibraryViewerPlugins.emplace_back();
  e.LibraryID = id;
  e.LibraryHandle = library;
  e.EndViewer = reinterpret_cast<EndViewerFunction>(symbol("EndViewer"));
  e.DisplayObject = reinterpret_cast<DisplayObjectFunction>(symbol("DisplayObject"));
  e.RemoveObject = reinterpret_cast<RemoveObjectFunction>(symbol("RemoveObject"));
  e.GetObjectWidth = reinterpret_cast<GetObjectWidthFunction>(symbol("GetObjectWidth"));
  e.GetObjectHeight = reinterpret_cast<GetObjectHeightFunction>(symbol("GetObjectHeight"));
  e.SetObjectSize = reinterpret_cast<SetObjectSizeFunction>(symbol("SetObjectSize"));
  e.ProcessEvents = reinterpret_cast<ProcessEventsFunction>(symbol("ProcessEvents"));
  bool valid = true;
  const QString missing = "  Required Function missing! Cannot use this plugin";
  if (!e.DisplayObject) {
    LogLibraryViewerPlugin(path, "Function: DisplayObject(WindowID, *data, size)");
    LogLibraryViewerPlugin(path, missing);
    valid = false;
  }
  if (!e.RemoveObject) {
    LogLibraryViewerPlugin(path, "Function: RemoveObject(*Object)");
    LogLibraryViewerPlugin(path, missing);
    valid = false;
  }
  // The two size functions are needed only without SetObjectSize. A plug-in that exports
  // GetObjectWidth alone is rejected for the missing height; if it also exports SetObjectSize, the
  // gap is logged but the plug-in is kept.
  const std::pair<bool, const char*> sizes[] = {{e.GetObjectWidth != nullptr, "Function: GetObjectWidth(*Object)"},
                                                {e.GetObjectHeight != nullptr, "Function: GetObjectHeight(*Object)"}};
  for (const auto& [present, line] : sizes) {
    if (present) continue;
    LogLibraryViewerPlugin(path, line);
    if (e.SetObjectSize) {
      LogLibraryViewerPlugin(path, "  SetObjectSize() is already implemented. This function is ignored.");
    } else {
      LogLibraryViewerPlugin(path, missing);
      LogLibraryViewerPlugin(path, "  Optionally, SetObjectSize() could be implemented instead.");
      valid = false;
    }
  }
  if (valid) return;
  // Init has already succeeded, so the plug-in gets its end call first. The library is closed last
  // because EndViewer is code inside it; e must not be used after pop_back.
  if (e.EndViewer) e.EndViewer();
  LibraryViewerPlugins.pop_back();
  dlclose(library);
}

}  // namespace

// Appends without looking for duplicates, so call it once for each filling of the registry. The
// built-in entries have no library handle, which keeps the unloading from closing one for them.
void RegisterLibraryViewerEntries() {
  for (const char* id : {"QV_LIBRARY_Image", "QV_LIBRARY_Sprite", "QV_LIBRARY_Sprite3D"}) {
    LibraryViewerEntry& e = LibraryViewerPlugins.emplace_back();
    e.LibraryID = id;
    e.DisplayObject = CreateImageObjectView;
    e.RemoveObject = FreeImageObjectView;
    e.GetObjectWidth = ImageObjectWidth;
    e.GetObjectHeight = ImageObjectHeight;
  }
  // Supplies SetObjectSize in place of the two size functions, the same alternative that plug-ins
  // have.
  LibraryViewerEntry& xml = LibraryViewerPlugins.emplace_back();
  xml.LibraryID = "QV_LIBRARY_Xml";
  xml.DisplayObject = CreateXmlObjectView;
  xml.RemoveObject = FreeXmlObjectView;
  xml.SetObjectSize = ResizeXmlObjectView;
  xml.ProcessEvents = XmlObjectViewEvent;
}

void SetLibraryViewerFolders(const QString& plugins, const QString& log) {
  pluginFolder = plugins;
  logFile = log;
}

// Does its work once and remembers it even when the folder is empty, missing or unreadable, so a
// folder that appears later is ignored until a reset.
void LoadLibraryViewerPlugins() {
  if (pluginsLoaded) return;
  const QDir folder(pluginFolder);
  if (pluginFolder.isEmpty() || !folder.exists() || !folder.isReadable()) {
    pluginsLoaded = true;
    return;
  }
  const QStringList names = pluginFiles(folder);
  // Removes the log of an earlier run before loading, so a run without problems leaves no log
  // behind.
  if (!logFile.isEmpty()) QFile::remove(logFile);
  for (const QString& name : names) {
    const QString path = pluginFolder + name;
    if (QFileInfo(path).isFile()) loadPlugin(path);
  }
  pluginsLoaded = true;
}

// Groups the lines by plug-in: a heading is written whenever the path differs from the last one
// logged. If the file cannot be opened, the line is dropped and lastLoggedPath stays unchanged, so
// a later first line still starts the file with its header.
void LogLibraryViewerPlugin(const QString& path, const QString& text) {
  if (logFile.isEmpty()) return;
  QFile f(logFile);
  const bool first = lastLoggedPath.isEmpty();
  if (!f.open(first ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append)) return;
  QByteArray out;
  if (first)
    out += "QuorvelDebugger - LibraryViewerPlugin - Log\r\n" +
           QDateTime::currentDateTime().toString("'Date: 'MM/dd/yyyy' - 'HH:mm:ss").toUtf8() + "\r\n";
  if (path != lastLoggedPath) {
    out += "\r\n====== FILE : " + path.toUtf8() + " =======\r\n";
    lastLoggedPath = path;
  }
  out += text.toUtf8() + "\r\n";
  f.write(out);
}

// Empties the whole registry, built-in entries included, and calls EndViewer before closing the
// library that contains it. The loaded flag stays set, so opening a viewer afterwards does not
// load the plug-ins again.
void UnloadLibraryViewerPlugins() {
  for (LibraryViewerEntry& e : LibraryViewerPlugins) {
    if (e.EndViewer) e.EndViewer();
    if (e.LibraryHandle) dlclose(e.LibraryHandle);
  }
  LibraryViewerPlugins.clear();
}

// Clears the loaded flag and the log marker as well, so the next loading starts a fresh log. The
// built-in entries are gone too and must be registered again.
void ResetLibraryViewerPlugins() {
  UnloadLibraryViewerPlugins();
  pluginsLoaded = false;
  lastLoggedPath.clear();
}

// The record is five 32-bit values (format, bytes per pixel, pitch, width, height) followed by the
// rows from byte 20. The sums are done in 64 bits so that large values cannot wrap past the check.
// A 3 by 2 picture with 3 bytes per pixel needs a pitch of at least 9; with a pitch of 12 the
// record must hold 20 + 24 = 44 bytes.
int CreateImageObjectView(unsigned long long, const void* data, int size) {
  if (!data || size < 20) return 0;
  const auto* record = static_cast<const unsigned char*>(data);
  const std::int32_t format = readInt32(record), bytes = readInt32(record + 4), pitch = readInt32(record + 8);
  const std::int32_t width = readInt32(record + 12), height = readInt32(record + 16);
  // A record outside its limits would be read past its end: it shows nothing.
  if ((bytes != 3 && bytes != 4) || width < 1 || height < 1 || std::int64_t(pitch) < std::int64_t(width) * bytes ||
      std::int64_t(size) < 20 + std::int64_t(height) * pitch)
    return 0;
  const int image = qv::CreateImage(qv::Any, width, height, bytes * 8);
  QImage* picture = image ? qv::imageObject(image) : nullptr;
  if (!picture) return 0;
  *picture = QImage(width, height, bytes == 3 ? QImage::Format_BGR888 : QImage::Format_ARGB32);
  // QImage is null when its memory cannot be had; the image number made above is then given back.
  if (picture->isNull()) {
    qv::FreeImage(image);
    return 0;
  }
  const std::int32_t own = bytes == 3 ? kBuffer24 : kBuffer32;
  // Copied row by row because the two sides pad differently: the source steps by its own pitch,
  // while QImage aligns its rows to 4 bytes.
  for (int i = 0; i < height; ++i) {
    const unsigned char* s = record + 20 + std::int64_t(i) * pitch;
    unsigned char* d = picture->scanLine(i);
    if (format == own) {
      std::memcpy(d, s, std::size_t(width) * std::size_t(bytes));
      continue;
    }
    // A format other than the buffer's own is taken as red first, so the first and third bytes
    // change places. The fourth byte, if there is one, is kept.
    for (int x = 0; x < width; ++x, s += bytes, d += bytes) {
      d[0] = s[2], d[1] = s[1], d[2] = s[0];
      if (bytes == 4) d[3] = s[3];
    }
  }
  // The gadget's number is not returned. The image number stands for the object, and the size and
  // free functions work on that.
  qv::ImageGadget(qv::Any, 0, 0, width, height, image);
  return image;
}

// Frees the image only, not the gadget showing it. A number that is no longer an image is ignored.
int FreeImageObjectView(int object) {
  if (qv::IsImage(object)) qv::FreeImage(object);
  return 0;
}

int ImageObjectWidth(int object) { return qv::IsImage(object) ? qv::ImageWidth(object) : 0; }
int ImageObjectHeight(int object) { return qv::IsImage(object) ? qv::ImageHeight(object) : 0; }

// What an XML object shows is left open: none is made.
int CreateXmlObjectView(unsigned long long, const void*, int) { return 0; }

int FreeXmlObjectView(int view) {
  const auto it = xmlViews().find(view);
  if (it == xmlViews().end()) return 0;
  XmlObjectView* record = it->second;
  // The document goes first, since its release function is stored in the record deleted next.
  if (record->FreeDocument && record->Document) record->FreeDocument(record->Document);
  delete record;
  xmlViews().erase(it);
  return 0;
}

void ResizeXmlObjectView(int, int, int) {}
void XmlObjectViewEvent(int, int, int) {}

// Plug-ins are loaded even if no new window results. After that the order matters: the gadgets get
// their sizes from layout before the splitter positions are set.
void OpenLibraryViewer(DebuggerInstance* instance) {
  LoadLibraryViewerPlugins();
  if (!OpenNewDebuggerWindow(instance, kLibraryViewerWindow)) return;
  const int window = instance->Windows[SlotLibraryViewer];
  Preferences& s = debuggerSettings();
  const LibraryViewerGadgets& g = instance->Library;
  ShowNewDebuggerWindow(window, s.LibraryViewerMaximize != 0);
  layout(*instance);
  // 20 is the minimum size given to both splitter parts, so a smaller stored value, such as an
  // unset 0, is replaced by 80 in the preferences themselves.
  if (s.LibraryViewerSplitter1 < 20) s.LibraryViewerSplitter1 = 80;
  if (s.LibraryViewerSplitter2 < 20) s.LibraryViewerSplitter2 = 80;
  qv::SetGadgetState(g.OuterSplitter, s.LibraryViewerSplitter1);
  qv::SetGadgetState(g.InnerSplitter, s.LibraryViewerSplitter2);
  instance->SelectedLibrary = instance->SelectedObject = -1;
  instance->SelectedObjectHandle = -1;
  UpdateLibraryViewerState(instance);
  ActivateDebuggerWindow(window);
  // Holds the list's place with a single entry, chosen by default, while SelectedLibrary stays at
  // -1.
  qv::AddGadgetItem(g.LibraryList, -1, DebuggerText("NoLibraryInfo"));
  qv::SetGadgetState(g.LibraryList, 0);
  SendRequest(instance, 24);
  UpdateLibraryViewerState(instance);
  if (DebuggerHost* host = debuggerHost()) host->SetWindowStayOnTop(window, s.StayOnTop != 0);
}

// An ended program disables both lists and the button. In the four stopped states listed here only
// the button is disabled, so the lists can still be used; other states leave everything enabled.
void UpdateLibraryViewerState(DebuggerInstance* instance) {
  const LibraryViewerGadgets& g = instance->Library;
  const int state = instance->State;
  const bool stopped = state == 3 || state == 7 || state == 8 || state == 9, ended = state == -1;
  qv::DisableGadget(g.LibraryList, ended);
  qv::DisableGadget(g.ObjectList, ended);
  qv::DisableGadget(g.Update, ended || stopped);
}

void ClearLibraryViewerObjects(DebuggerInstance* instance) {
  const LibraryViewerGadgets& g = instance->Library;
  qv::ClearGadgetItems(g.ObjectList);
  qv::SetGadgetText(g.TextArea, QString());
  // Columns go from last to first, because removing one moves those behind it. With three columns
  // the indexes are 2, 1, 0, and the count is read only once.
  for (int c = qv::GetGadgetAttribute(g.ObjectList, qv::AttributeColumnCount) - 1; c >= 0; --c) qv::RemoveGadgetColumn(g.ObjectList, c);
  instance->ObjectListColumns = 0;
  instance->SelectedObject = -1;
  instance->SelectedObjectHandle = -1;
}

void LibraryViewerWindowEvents(DebuggerInstance* instance, int event) {
  if (!instance || !instance->Windows[SlotLibraryViewer]) return;
  if (event == kSizeWindowEvent) {
    layout(*instance);
  } else if (event == kGadgetEvent && qv::EventGadget() == instance->Library.LibraryList) {
    // Picking the library already selected keeps its objects; a different choice clears the list,
    // the text and the object selection.
    if (qv::GetGadgetState(instance->Library.LibraryList) != instance->SelectedLibrary) ClearLibraryViewerObjects(instance);
  } else if (event == kCloseWindowEvent) {
    close(instance);
  }
}

// Applies changed texts to an open window; without an instance or window it does nothing. The
// title shows only the last path component, so "src\demo\main" gives "main", and the layout comes
// last because the new label may need another width.
void UpdateLibraryViewerTexts(DebuggerInstance* instance) {
  const int window = instance ? instance->Windows[SlotLibraryViewer] : 0;
  if (!window) return;
  QString file = instance->MainFileName;
  qv::SetWindowTitle(window, DebuggerText("LibraryViewerTitle") + " - " + file.replace('\\', '/').section('/', -1));
  setTexts(instance->Library);
  layout(*instance);
}

}  // namespace tw::ide
