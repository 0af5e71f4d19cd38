// A program's link that keeps every command and its data, as the program would receive them.
#pragma once
#include <QByteArray>
#include <QStringList>
#include <QString>

#include <vector>

#include "instances.h"

namespace tw::ide {

class RecordingLink : public DebuggerLink {
 public:
  struct Sent {
    DebuggerCommand header;
    QByteArray data;
  };
  std::vector<Sent> sent;
  void Deliver(const DebuggerCommand& command, const void* data) override {
    sent.push_back({command, data ? QByteArray(static_cast<const char*>(data), command.DataSize) : QByteArray()});
  }
  // "command value1 value2 size" for each, the date left out.
  QStringList headers() const {
    QStringList out;
    for (const Sent& s : sent)
      out << QString("%1 %2 %3 %4").arg(s.header.Command).arg(s.header.Value1).arg(s.header.Value2).arg(s.header.DataSize);
    return out;
  }
};

}  // namespace tw::ide
