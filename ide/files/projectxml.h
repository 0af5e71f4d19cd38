// A small XML tree for the project file: whole documents in memory, names kept with their
// prefix so that content the IDE does not know is written back as it came.
#pragma once
#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tw::ide {

struct XmlElement {
  QString uri;     // resolved namespace; empty for none
  QString local;   // name without prefix
  QString prefix;  // as written; empty for the default namespace
  // In document order, namespace declarations ("xmlns", "xmlns:p") first; names as written.
  std::vector<std::pair<QString, QString>> attributes;
  // Character data; trimmed when the element has children (indenting is not content).
  QString text;
  std::vector<std::shared_ptr<XmlElement>> children;

  QString qualifiedName() const { return prefix.isEmpty() ? local : prefix + ':' + local; }
  bool is(const QString& ns, const char* name) const { return uri == ns && local == QLatin1String(name); }
  // An unprefixed attribute by name; null when missing.
  const QString* attribute(const char* name) const;
  QString attributeOr(const char* name, const QString& fallback = {}) const;
  // The first child in that namespace with that name; null when none.
  const XmlElement* child(const QString& ns, const char* name) const;
};

// Parses a whole document. No external entity is fetched and the nesting is bounded;
// null when the bytes are not well-formed XML (namespaces included).
std::shared_ptr<XmlElement> ParseXmlDocument(const std::string& bytes, QString* error = nullptr);

// Writes an indented document: two blanks per level, LF, UTF-8 without a mark.
class XmlWriter {
 public:
  XmlWriter();
  // Opens an element; attributes follow with attribute() until the first child or text.
  void open(const QString& name);
  void attribute(const QString& name, const QString& value);
  void text(const QString& value);
  void close();
  // A whole kept element with its subtree.
  void element(const XmlElement& e);
  std::string finish();

 private:
  void endStartTag();
  std::string out_;
  struct Open {
    QString name;
    bool tagOpen = true;
    bool hasChildren = false;
    bool hasText = false;
  };
  std::vector<Open> stack_;
};

QString EscapeXmlAttribute(const QString& value);
QString EscapeXmlText(const QString& value);

}  // namespace tw::ide
