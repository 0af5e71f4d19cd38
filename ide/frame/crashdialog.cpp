#include "crashreport.h"
#include "qv.h"

#include <QString>
#include <cstdlib>

namespace tw::ide {

int RunCrashReportDialog(int argc, char** argv) {
  const auto code = std::uint32_t(std::strtoul(argv[2], nullptr, 10));
  const std::string text = CrashReportText(FaultDescription(code));
  qv::InitApplication(argc, argv);
  qv::MessageRequester("Error", QString::fromStdString(text), 16);
  return 0;
}

}  // namespace tw::ide
