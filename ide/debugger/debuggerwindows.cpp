/*
 * Opens, closes and updates the debugger's windows and brings events and menu commands to the
 * right instance. Each running instance keeps its window numbers by slot; FindDebuggerWindow turns
 * an event's window into instance and slot, and the handler table supplies the function for that
 * slot. Opening and closing carry the window's place from and to the preferences. The shortcuts
 * given to each window are recorded, so that a change of preferences can take the old keys off
 * before it adds the new ones.
 */
#include "debuggerwindows.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

#include "catalog.h"
#include "debuggerhost.h"
#include "debugoutput.h"
#include "numbers.h"
#include "runcontrol.h"

namespace tw::ide {

// Each pair is a debugger window's own menu number and the main window action whose key it
// borrows. The order is not regular: 269 (step out) goes with 67 and 270 (step over) with 66, so
// one number cannot be computed from the other.
const std::array<DebuggerLocalAction, 15> kDebuggerLocalActions = {{
    {265, 62}, {266, 63}, {267, 64}, {268, 65}, {269, 67}, {270, 66}, {271, 68}, {272, 76},
    {273, 77}, {274, 78}, {275, 80}, {276, 81}, {277, 82}, {278, 83}, {279, 71},
}};

namespace {

void updateDebugOutputTexts(DebuggerInstance* instance) {
  if (DebuggerHost* host = debuggerHost(); host && instance) host->UpdateDebugOutputTexts(*instance);
}

// Only the debug output slot is filled from the start; the others stay without handlers until
// SetDebuggerWindowHandlers sets them, so callers test for null.
std::array<DebuggerWindowHandlers, kDebuggerSlots>& handlers() {
  static std::array<DebuggerWindowHandlers, kDebuggerSlots> table = [] {
    std::array<DebuggerWindowHandlers, kDebuggerSlots> t{};
    t[SlotDebugOutput] = {DebugOutputWindowEvents, updateDebugOutputTexts};
    return t;
  }();
  return table;
}

// Made at the first call, so openers can be registered at any time, even during static
// initialisation.
std::map<std::string, DebuggerWindowOpener>& openers() {
  static std::map<std::string, DebuggerWindowOpener> table;
  return table;
}

bool createDebugOutputGadgets(DebuggerInstance& instance, int window) {
  DebuggerHost* host = debuggerHost();
  return host && host->CreateDebugOutputGadgets(instance, window);
}

// The keys each window was given, so that they come off even after the table changed.
std::map<int, std::vector<int>>& installedKeys() {
  static std::map<int, std::vector<int>> keys;
  return keys;
}

// Every window of every instance, as (instance, slot, window).
template <typename F>
void forEachWindow(F f) {
  for (auto& instance : RunningDebuggers)
    for (int slot = 1; slot < kDebuggerSlots; ++slot)
      if (const int window = instance->Windows[slot]) f(*instance, slot, window);
}

}  // namespace

// The place is given as pointers to members of Preferences, so one open and one close routine can
// read and write the fields of any kind of window.
const DebuggerWindowKind kDebugOutputWindow = {
    SlotDebugOutput,
    "DebugWindowTitle",
    {&Preferences::DebugWindowX, &Preferences::DebugWindowY, &Preferences::DebugWindowWidth,
     &Preferences::DebugWindowHeight, &Preferences::DebugWindowMaximize},
    createDebugOutputGadgets,
};

void SetDebuggerWindowHandlers(int slot, DebuggerWindowHandlers h) {
  if (slot > 0 && slot < kDebuggerSlots) handlers()[std::size_t(slot)] = h;
}

// The name is copied into the table, and a second opener under the same name replaces the first.
void SetDebuggerWindowOpener(const char* operation, DebuggerWindowOpener opener) { openers()[operation] = opener; }

// The result tells whether an opener is registered, not whether a window opened: with a null
// instance it is true although nothing ran.
bool RunDebuggerWindowOpener(DebuggerInstance* instance, const char* operation) {
  const auto it = openers().find(operation);
  if (it == openers().end() || !it->second) return false;
  if (instance) it->second(instance);
  return true;
}

bool FindDebuggerWindow(int window, DebuggerInstance*& instance, int& slot) {
  // Empty slots hold 0, so a search for 0 would match the first empty slot it met.
  if (window == 0) return false;
  for (auto& running : RunningDebuggers)
    for (int s = 1; s < kDebuggerSlots; ++s)
      if (running->Windows[s] == window) {
        instance = running.get();
        slot = s;
        return true;
      }
  return false;
}

bool DispatchDebuggerWindowEvent(int window, int event) {
  DebuggerInstance* instance = nullptr;
  int slot = 0;
  if (!FindDebuggerWindow(window, instance, slot)) return false;
  DebuggerHost* host = debuggerHost();
  const Preferences& s = debuggerSettings();
  // With the option on, activating one window brings up the instance's other windows too. This is
  // skipped when the windows stay on top anyway.
  if (event == kActivateWindowEvent && host && s.AutoBringToTop && !s.StayOnTop) {
    for (int other = 1; other < kDebuggerSlots; ++other) {
      const int w = instance->Windows[other];
      if (!w || other == slot) continue;
      // The output and watch list windows can be hidden while their slots still hold them; they
      // are not raised then.
      if (other == SlotDebugOutput && !instance->OutputVisible) continue;
      if (other == SlotWatchList && !instance->WatchListVisible) continue;
      host->RaiseWindow(w);
    }
    // Raised last, so that the activated window ends up above its companions.
    host->RaiseWindow(window);
  }
  // The handler may end the instance (a close, a kill): nothing of it is touched afterwards.
  if (auto* events = handlers()[std::size_t(slot)].events) events(instance, event);
  return true;
}

// False means the event is not a menu event, the window belongs to no instance, or the number is
// not in the list, so that the caller can try elsewhere.
bool OnDebuggerWindowMenu(int window, int event, int menu) {
  DebuggerInstance* instance = nullptr;
  int slot = 0;
  if (event != kMenuEvent || !FindDebuggerWindow(window, instance, slot)) return false;
  // Each action may end the instance: it is the last thing done with it.
  switch (menu) {
    case 265: StopProgram(instance); break;
    case 266: ContinueProgram(instance); break;
    case 267: DebuggerStep(instance); break;
    case 268: DebuggerStepX(instance); break;
    case 269: DebuggerStepOut(instance); break;
    case 270: DebuggerStepOver(instance); break;
    case 271: KillProgram(instance); break;
    case 272: ShowDebugOutputWindow(instance, true); break;
    // The opener's result is ignored: the item counts as handled even when no opener is registered
    // under this name.
    case 273: RunDebuggerWindowOpener(instance, "OpenWatchListWindow"); break;
    case 274: RunDebuggerWindowOpener(instance, "OpenVariableViewer"); break;
    case 275: RunDebuggerWindowOpener(instance, "OpenHistoryWindow"); break;
    case 276: RunDebuggerWindowOpener(instance, "OpenMemoryViewer"); break;
    case 277: RunDebuggerWindowOpener(instance, "OpenLibraryViewer"); break;
    case 278: RunDebuggerWindowOpener(instance, "OpenAsmWindow"); break;
    case 279: RunDebuggerWindowOpener(instance, "OpenDataBreakpointWindow"); break;
    default: return false;
  }
  return true;
}

QString DebuggerWindowFileName(const QString& path) {
  if (debuggerSettings().DisplayFullPath) return path;
  QString name = path;
  // Both kinds of separator are accepted: C:\src\a.txt becomes C:/src/a.txt and then a.txt. A name
  // without a separator is returned whole.
  name.replace('\\', '/');
  return name.section('/', -1);
}

// Looks up each key under the main window's action but attaches it to the debugger window's own
// menu number: the key of action 66 raises item 270 here. Actions without a key (0) are left out.
void AddDebuggerShortcuts(int window) {
  DebuggerHost* host = debuggerHost();
  if (!host || !window) return;
  const ShortcutKeys& keys = debuggerSettings().Shortcuts;
  // A window number may come back for a new window: its list starts afresh.
  std::vector<int>& given = installedKeys()[window];
  given.clear();
  for (const DebuggerLocalAction& a : kDebuggerLocalActions)
    if (const int key = keys[std::size_t(a.source)]) {
      host->AddShortcut(window, key, a.local);
      given.push_back(key);
    }
}

void RemoveDebuggerShortcuts() {
  DebuggerHost* host = debuggerHost();
  if (!host) return;
  // The keys given, not the table's: the preferences may have replaced it already.
  forEachWindow([&](DebuggerInstance&, int, int window) {
    // Leaves only this call of the lambda; the walk goes on with the next window.
    if (!host->IsWindow(window)) return;
    for (int key : installedKeys()[window]) host->RemoveShortcut(window, key);
  });
  // Also drops the entries of windows closed in the meantime.
  installedKeys().clear();
}

void RestoreDebuggerShortcuts() {
  DebuggerHost* host = debuggerHost();
  if (!host) return;
  forEachWindow([&](DebuggerInstance&, int, int window) {
    if (host->IsWindow(window)) AddDebuggerShortcuts(window);
  });
}

void UpdateDebuggerWindows() {
  DebuggerHost* host = debuggerHost();
  if (!host) return;
  const bool onTop = debuggerSettings().StayOnTop != 0;
  for (auto& instance : RunningDebuggers) {
    for (int slot = 1; slot < kDebuggerSlots; ++slot)
      if (instance->Windows[slot])
        if (auto* update = handlers()[std::size_t(slot)].updateTexts) update(instance.get());
    // A loop of its own, since windows without a text handler need the setting as well.
    for (int slot = 1; slot < kDebuggerSlots; ++slot)
      if (const int window = instance->Windows[slot]) host->SetWindowStayOnTop(window, onTop);
  }
}

// The order matters. If a command moves from key A to key B, A comes off while the record still
// lists it, takeOver stores the new settings, and only then are texts, stay-on-top and key B
// applied from them. Restoring first would overwrite the record, and A would stay on the window.
void ApplyDebuggerPreferences(const std::function<void()>& takeOver) {
  RemoveDebuggerShortcuts();
  if (takeOver) takeOver();
  UpdateDebuggerWindows();
  RestoreDebuggerShortcuts();
}

int OpenDebuggerWindow(DebuggerInstance* instance, const DebuggerWindowKind& kind, bool show) {
  DebuggerHost* host = debuggerHost();
  if (!host || !instance || kind.slot <= 0 || kind.slot >= kDebuggerSlots) return 0;
  // One window per slot: one that is already open comes to the front and is returned, whatever
  // show says.
  if (const int open = instance->Windows[kind.slot]; open && host->IsWindow(open)) {
    host->BringWindowToFront(open);
    return open;
  }
  const Preferences& s = debuggerSettings();
  const DebuggerWindowPlace& p = kind.place;
  const QString title = Language("Debugger", kind.titleKey) + " - " + DebuggerWindowFileName(instance->MainFileName);
  const int window = host->OpenDebuggerWindow(s.*p.x, s.*p.y, s.*p.width, s.*p.height, s.*p.maximize != 0, title);
  if (!window) return 0;
  // Stored before the gadgets are made and the size event is sent, because layout code finds the
  // window through its slot.
  instance->Windows[kind.slot] = window;
  if (kind.createGadgets && !kind.createGadgets(*instance, window)) {
    instance->Windows[kind.slot] = 0;
    host->CloseWindow(window);
    return 0;
  }
  // Sent by hand so that the gadgets have their places before the window is shown.
  if (auto* events = handlers()[std::size_t(kind.slot)].events) events(instance, kSizeWindowEvent);
  host->SetWindowStayOnTop(window, s.StayOnTop != 0);
  AddDebuggerShortcuts(window);
  // With show false the window stays invisible, and the caller shows it when ready.
  if (show) host->ShowWindow(window);
  return window;
}

void CloseDebuggerWindow(DebuggerInstance* instance, int slot, const DebuggerWindowPlace& p) {
  DebuggerHost* host = debuggerHost();
  if (!host || !instance || slot <= 0 || slot >= kDebuggerSlots) return;
  const int window = instance->Windows[slot];
  Preferences& s = debuggerSettings();
  if (window && host->IsWindow(window) && s.MemorizeWindows) {
    const DebuggerWindowGeometry g = host->WindowGeometry(window);
    // A minimised window has no useful place, so nothing is stored, not even the maximised state.
    if (!g.minimized) {
      s.*p.maximize = g.maximized;
      // For a maximised window only the flag is stored. If 800 by 600 was saved and the window is
      // closed maximised at 1920 by 1080, the record keeps 800 by 600 as the size to return to.
      if (!g.maximized) {
        s.*p.x = g.x;
        s.*p.y = g.y;
        s.*p.width = g.width;
        s.*p.height = g.height;
      }
    }
  }
  if (slot == SlotDebugOutput) {
    // Hidden with its lines; the slot keeps it until the instance ends.
    instance->OutputVisible = false;
    if (window) host->HideWindow(window);
  } else {
    instance->Windows[slot] = 0;
    if (window && host->IsWindow(window)) host->CloseWindow(window);
  }
  // Has to stay last: the instance may end here.
  ReleaseDebuggerInstance(instance);
}

// Fixed windows are tried first, then the tool windows' route, which claims an event by returning
// true, and at last the slots of the running instances. An empty route for a fixed window drops
// the event.
void OnSizeWindowEvent(int window, const SizeEventRoutes& routes) {
  auto run = [](const std::function<void()>& route) {
    if (route) route();
  };
  if (window == WINDOW_Main) return run(routes.mainWindow);
  if (window == WINDOW_FileViewer) return run(routes.fileViewer);
  if (window == WINDOW_MacroError) return run(routes.macroError);
  if (routes.toolWindow && routes.toolWindow(window)) return;
  DebuggerInstance* instance = nullptr;
  int slot = 0;
  // The purifier (slot 10) is laid out from the main loop's dispatch only.
  if (!FindDebuggerWindow(window, instance, slot) || slot > SlotProfiler) return;
  if (auto* events = handlers()[std::size_t(slot)].events) events(instance, kSizeWindowEvent);
}

}  // namespace tw::ide
