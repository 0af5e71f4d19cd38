// The main of test programs that open windows in their own process: the tests' result is the
// exit code, and the process ends without static destruction (see os::endProcess).
#include "os/process.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // A web view's helper left behind would keep the test's output open, and the test hanging.
  tw::os::killDescendants("QtWebEngineProc");
  tw::os::endProcess(result);
}
