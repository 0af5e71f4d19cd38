/*
 * Turns a JSON report from the web view into fields of the one web-view instance and passes that
 * instance to the debugger's handlers. A page's call is first checked against the host's servers
 * and then goes the same way as a direct message. The command number decides which members are
 * read. The handlers receive just the instance, so its fields are filled before they are called.
 * The report's text stays in the instance while its handler runs and is cleared afterwards if the
 * instance is still running.
 */
#include "weblink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "debuggerhost.h"
#include "debugoutput.h"
#include "messages.h"

namespace tw::ide {
namespace {

// The fraction is cut off, so 7.9 gives 7 and -7.9 gives -7. The range is tested before the cast
// because converting a double that does not fit an int is undefined.
int intMember(const QJsonObject& o, const char* name) {
  const QJsonValue v = o.value(QLatin1String(name));
  if (!v.isDouble()) return 0;
  const double d = v.toDouble();
  if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) return 0;
  return int(d);
}

QString stringMember(const QJsonObject& o, const char* name) {
  const QJsonValue v = o.value(QLatin1String(name));
  return v.isString() ? v.toString() : QString();
}

// An element that is no string keeps its place as an empty text, so ["a", 5, "b"] gives three
// entries and the count matches the array.
QStringList listMember(const QJsonObject& o, const char* name) {
  QStringList list;
  const QJsonValue v = o.value(QLatin1String(name));
  if (!v.isArray()) return list;
  for (const QJsonValue& item : v.toArray()) list << (item.isString() ? item.toString() : QString());
  return list;
}

}  // namespace

QString OnWebViewDebugMessage(const QString& json) {
  DebuggerInstance* instance = WebViewInstance;
  if (!instance || !IsRunningDebugger(instance)) return {};
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().isEmpty()) return {};
  // An element 0 that is no object reads as one with every member missing.
  const QJsonObject report = document.array().at(0).toObject();
  DebuggerHost* host = debuggerHost();
  // Both fields are written before the command is known to be handled, so an unknown command
  // changes them too.
  instance->Command = intMember(report, "command");
  instance->TimeStamp = host ? host->NowSeconds() : 0;
  switch (instance->Command) {
    case 0: {
      const QString filename = stringMember(report, "filename");
      const QStringList includes = listMember(report, "includes");
      instance->MainFileName = filename;
      instance->IncludeCount = int(includes.size());
      // The source path is entry 0, the main file entry 1 and the includes follow from entry 2:
      // three includes make five names.
      instance->FileNames = QStringList{stringMember(report, "sourcePath"), filename} + includes;
      // A repeated command 0 starts with fresh output: the old window goes and its slot is emptied
      // before a new one is made. The slot is emptied even when the host no longer knows the
      // window.
      if (const int window = instance->Windows[SlotDebugOutput]) {
        if (host && host->IsWindow(window)) host->CloseWindow(window);
        instance->Windows[SlotDebugOutput] = 0;
        instance->Output = {};
      }
      CreateDebugOutputWindow(instance);
      // The program's sources now have an instance: its menu items wake up.
      if (host) host->UpdateDebuggerMenuStates();
      break;
    }
    case 5:
      instance->OutputPending = true;
      instance->OutputPendingText = stringMember(report, "text");
      AppendPendingOutput(instance);
      if (instance->OutputNotShown) ShowDebugOutputWindow(instance, true);
      break;
    case 8:
    case 38: {
      instance->Value1 = intMember(report, "lineId");
      instance->Data = stringMember(report, "text");
      instance->DataSize = int(instance->Data.toUtf8().size());
      HandleDebuggerMessage(instance);
      break;
    }
    case 41:
      instance->Value1 = intMember(report, "value");
      instance->Data = stringMember(report, "filename");
      instance->DataSize = int(instance->Data.size());
      HandleDebugOutputMessage(instance);
      break;
    default:
      return {};
  }
  // The report's copy goes once its handler has returned (the handler may have ended it).
  if (IsRunningDebugger(instance)) {
    instance->Data.clear();
  }
  return {};
}

bool IsPageOfServers(const QUrl& page, const QStringList& addresses) {
  if (!page.isValid() || page.scheme() != QLatin1String("http") || page.host().isEmpty()) return false;
  // A page address without a port is compared as port 80.
  const QString at = page.host() + ":" + QString::number(page.port(80));
  for (const QString& address : addresses)
    if (address.compare(at, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString OnWebViewPageCall(const QString& json, const QUrl& page) {
  DebuggerHost* host = debuggerHost();
  if (!host || !host->IsIdeServerPage(page)) return {};
  return OnWebViewDebugMessage(json);
}

}  // namespace tw::ide
