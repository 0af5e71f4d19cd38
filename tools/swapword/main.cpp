/*
 * Passes the arguments after the program name to runSwapWord and returns its result as the exit
 * code.
 */
#include <iostream>

#include "swapword.h"

int main(int argc, char** argv) {
  return tw::swapword::runSwapWord(std::vector<std::string>(argv + 1, argv + argc), std::cout);
}
