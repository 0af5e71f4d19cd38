// The web view's debug link: each call of the page's `tarnDebug` hands over its argument list
// as JSON text, whose element 0 is one report for the web-view instance.
#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tw::ide {

// One report read member by member: a missing or mistyped member reads as 0, "" or the empty
// list, a number outside 32 bits as 0. Text that is not JSON, not an array or an empty array,
// and any call while there is no web-view instance, are dropped. Returns the empty text.
QString OnWebViewDebugMessage(const QString& json);

// Whether the page is http at one of the servers' addresses ("host:port").
bool IsPageOfServers(const QUrl& page, const QStringList& addresses);

// The binding's entry: only a page of a server the IDE started may report.
QString OnWebViewPageCall(const QString& json, const QUrl& page);

}  // namespace tw::ide
