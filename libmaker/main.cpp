// Shelfwright: turns library descriptors and their JavaScript into library files.
#include <iostream>

#include "libmaker/shelfwright.h"
#include "libmaker/window.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const tw::lib::ShelfwrightOptions options = tw::lib::parseShelfwrightArguments(args);
  if (options.showTitle) {
    std::cout << tw::lib::kShelfwrightTitle << std::endl;
    return 0;
  }
  // Only the window mode starts Qt's windows: the command line needs no display.
  if (options.descriptorPath.empty()) return tw::lib::runShelfwrightWindow(options, argc, argv);
  return tw::lib::runShelfwright(options, tw::lib::systemFiles(), std::cerr);
}
