// Shelfwright: turns library descriptors and their JavaScript into library files.
#include <iostream>

#include "libmaker/shelfwright.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const tw::lib::ShelfwrightOptions options = tw::lib::parseShelfwrightArguments(args);
  if (options.showTitle) {
    std::cout << tw::lib::kShelfwrightTitle << std::endl;
    return 0;
  }
  if (options.descriptorPath.empty()) {
    std::cerr << "Shelfwright: the window mode is not available in this build; give a descriptor path "
                 "(Shelfwright [/ALL] [/TO folder] [/COMPRESSED] [/CONSTANT name] [/NOLOG] file.desc)"
              << std::endl;
    return 1;
  }
  return tw::lib::runShelfwright(options, tw::lib::systemFiles(), std::cerr);
}
