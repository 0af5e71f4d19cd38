// Find in files: the search window (the word, folder, patterns and options) and the results
// window, over the search engine of findinfiles.h. The search runs on the GUI thread and
// dispatches events as it goes, so both handlers are re-entered while it runs.
#pragma once
#include <QString>
#include <functional>

namespace tw::ide {

struct Preferences;

struct GrepHost {
  Preferences* prefs = nullptr;
  // Opens a file as the user would; 1 when it is open.
  std::function<int(const QString& file)> loadSourceFile;
  // Dispatches the pending events while the search runs; empty: the frame's FlushEvents.
  std::function<void()> flush;
};
void SetGrepHost(GrepHost host);

void OpenGrepWindow();
void OpenGrepOutputWindow();
void GrepWindowEvents(int event);
void GrepOutputWindowEvents(int event);
// With true disables the inputs and enables Stop; false the reverse.
void EnableGrepGadgets(bool running);
// After the preferences changed: texts, layout, and the three combos cut to the history size.
void UpdateGrepWindow();
bool IsGrepRunning();

}  // namespace tw::ide
