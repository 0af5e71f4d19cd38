#include "crashreport.h"
#include "os/files.h"
#include "os/process.h"
#include "qv.h"

#include <QString>
#include <cstdlib>

namespace tw::ide {

int RunCrashReportDialog(int argc, char** argv) {
  const auto code = std::uint32_t(std::strtoul(argv[2], nullptr, 10));
  const std::string text = CrashReportText(FaultDescription(code));
  // Test side: the text the box would show goes to a file instead.
  if (const auto file = os::getEnv("TW_TEST_CRASH_DIALOG"); file && !file->empty())
    return os::writeFileAtomic(*file, text) ? 0 : 1;
  qv::InitApplication(argc, argv);
  qv::MessageRequester("Error", QString::fromStdString(text), 16);
  return 0;
}

}  // namespace tw::ide
