/*
 * Reports each call to the sink, if one is set, before a scripted answer replaces the fallback.
 */
#include "servicelog.h"

namespace tw::ide {

ServiceLog& serviceLog() {
  static ServiceLog log;
  return log;
}

int ServiceLog::call(const QString& name, const QStringList& arguments, int answer) {
  if (sink) sink(name + "(" + arguments.join(", ") + ")");
  if (auto it = answers.find(name); it != answers.end()) return it->second;
  return answer;
}

}  // namespace tw::ide
