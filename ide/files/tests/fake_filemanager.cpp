// A file manager on the session bus for tests: takes org.freedesktop.FileManager1 and logs the
// URIs of every ShowItems call, one a line, to the file named by TW_FM_LOG.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>

namespace {

class FileManager : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override {
    return "<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
           "<arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method></interface>";
  }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "ShowItems" || message.arguments().size() != 2) return false;
    QFile log(qEnvironmentVariable("TW_FM_LOG"));
    if (log.open(QIODevice::Append))
      for (const QString& uri : message.arguments()[0].toStringList()) log.write(uri.toUtf8() + '\n');
    log.close();
    connection.send(message.createReply());
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  FileManager manager;
  if (!bus.registerVirtualObject("/org/freedesktop/FileManager1", &manager)) return 1;
  if (!bus.registerService("org.freedesktop.FileManager1")) return 1;
  return app.exec();
}
