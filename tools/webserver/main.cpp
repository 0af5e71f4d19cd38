/*
 * Passes the command-line arguments, without the program's name, to the server and returns its
 * exit code.
 */
#include "webserver/webserver.h"

int main(int argc, char** argv) {
  return tw::webserver::run(std::vector<std::string>(argv + 1, argv + argc));
}
