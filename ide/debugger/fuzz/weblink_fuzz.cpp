// libFuzzer target of the web view's debug link: each line of the input is one `tarnDebug`
// call's JSON text, handed to a fresh web-view instance in turn (a start report, output,
// errors and warnings with their line ids), on a host without windows.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <QString>

#include "../tests/recordinghost.h"
#include "debuggerwindows.h"
#include "instances.h"
#include "weblink.h"

using namespace tw::ide;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RecordingHost* host = new RecordingHost;
  EndAllDebuggerInstances();
  *host = RecordingHost{};
  OpenSources.clear();
  OpenSources.push_back(std::make_unique<SourceFile>());
  OpenSources.back()->FileName = "/src/main.tw";
  ActiveSource = OpenSources.back().get();
  SetDebuggerHost(host);
  EnsureWebViewInstance();
  const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  int calls = 0;
  for (qsizetype start = 0; start <= input.size() && calls < 64; ++calls) {
    qsizetype end = input.indexOf('\n', start);
    if (end < 0) end = input.size();
    OnWebViewDebugMessage(input.mid(start, end - start));
    start = end + 1;
  }
  EndAllDebuggerInstances();
  SetDebuggerHost(nullptr);
  ActiveSource = nullptr;
  OpenSources.clear();
  return 0;
}
