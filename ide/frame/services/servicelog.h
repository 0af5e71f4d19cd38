// The calls the frame makes into subsystems that are not built yet. Every default operation
// of the service interfaces reports itself here and answers what a test scripted, else its
// do-nothing value: tests record the calls, TW_TRACE_STARTUP=1 prints them.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace tw::ide {

struct ServiceLog {
  std::function<void(const QString& line)> sink;
  std::map<QString, int> answers;  // by operation name
  int call(const QString& name, const QStringList& arguments, int answer);
};
ServiceLog& serviceLog();

namespace service_detail {
inline QString word(const QString& s) { return '"' + s + '"'; }
inline QString word(const char* s) { return word(QString::fromUtf8(s)); }
inline QString word(int v) { return QString::number(v); }
inline QString word(bool v) { return QString::number(int(v)); }
}  // namespace service_detail

// The do-nothing default of an operation: logs "Name(arguments)" and answers `answer`.
template <typename... Args>
int NotBuilt(int answer, const char* name, const Args&... args) {
  return serviceLog().call(QString::fromUtf8(name), QStringList{service_detail::word(args)...}, answer);
}

}  // namespace tw::ide
