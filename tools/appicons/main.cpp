/*
 * Passes the command-line arguments to runCreateAppIcons and exits with its result.
 */
#include <iostream>

#include "appicons.h"

int main(int argc, char** argv) {
  return tw::appicons::runCreateAppIcons(std::vector<std::string>(argv + 1, argv + argc), std::cout);
}
