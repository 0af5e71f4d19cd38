// How tests start the staged IDE: its own configuration folders, a step file, and a display,
// xvfb-run's when asked for (and installed) or else Qt's offscreen one.
#pragma once
#include <string>
#include <vector>

#include "os/process.h"

namespace tw::test {

struct IdeLaunch {
  std::string configHome, dataHome;
  std::string steps;                   // the step file's path; empty: none
  std::vector<std::string> arguments;  // the IDE's own
  bool xvfb = false;
  std::string screen;  // xvfb-run's screen, such as "1280x900x24"; empty: its default
  bool windowManager = false;  // openbox on xvfb-run's display, running before the IDE starts
  // The per-user runtime folder (the single-instance lock and socket); empty: a private one
  // inside configHome, so that IDEs of parallel tests never hand over to each other.
  std::string runtimeDir;
  std::string program;  // the staged program to start; empty: Tarnwick
};

// The launch's folders under `home`: config (with its tarnwick folder), data and a private
// runtime folder of mode 0700; with a screen such as "1400x900x24", xvfb-run's display of that
// size with openbox on it. False when a folder cannot be made.
bool PrepareLaunch(IdeLaunch& launch, const std::string& home, const std::string& screen = "");

bool HaveXvfb();
bool HaveOpenbox();

// The options to run the IDE with; the caller adds its time limit and other variables.
os::ProcessOptions IdeProcessOptions(const IdeLaunch& launch);

}  // namespace tw::test
