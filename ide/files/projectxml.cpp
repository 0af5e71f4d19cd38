/*
 * Turns the bytes of an XML document into a tree of XmlElement, and such a tree back into text.
 * Parsing hands expat a Builder whose callbacks push an element at its start tag, gather character
 * data and pop the element at its end tag, so the top of the stack is the element being filled.
 * XmlWriter also keeps a stack of open elements, and leaves a start tag unfinished until text, a
 * child or close() settles how it ends. Its calls must therefore nest: open(), attributes, text or
 * children, close(), with finish() last.
 */
#include "projectxml.h"

#include <expat.h>

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace tw::ide {
namespace {

constexpr char kSeparator = '\x01';  // cannot stand in an XML document
// Bounds code that recurses over the tree, such as XmlWriter::element and the release of nested
// children: 256 elements may be open at once, the 257th stops the parse.
constexpr int kMaxDepth = 256;

struct Builder {
  XML_Parser parser = nullptr;
  std::shared_ptr<XmlElement> root;
  std::vector<XmlElement*> stack;
  // expat reports an element's namespace declarations before its start tag, so they wait here for
  // the next onStart.
  std::vector<std::pair<QString, QString>> pendingDeclarations;
  bool tooDeep = false;
  std::string text;  // character data of the innermost open element since its last child
  // Names and short values repeat throughout a project file: one shared copy of each.
  std::unordered_map<std::string, QString> pool;
  std::string key;
  QString shared(const char* s, std::size_t n) {
    // Strings over 24 bytes bypass the pool, and once it holds 8192 entries lookups go on but
    // nothing is added, which bounds its size.
    if (n > 24) return QString::fromUtf8(s, qsizetype(n));
    key.assign(s, n);
    const auto it = pool.find(key);
    if (it != pool.end()) return it->second;
    QString value = QString::fromUtf8(s, qsizetype(n));
    if (pool.size() < 8192) pool.emplace(key, value);
    return value;
  }
};

bool blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
}

// Indenting between children is no content: only text that is more than blanks is kept.
void flushText(Builder& b) {
  if (b.stack.empty() || b.text.empty()) return;
  XmlElement* e = b.stack.back();
  // Blanks survive in an element with nothing else, so a leaf holding two blanks keeps them; those
  // before a first child are also stored here and go when onEnd trims.
  if (!(e->children.empty() && e->text.isEmpty()) && blank(b.text)) {
    b.text.clear();
    return;
  }
  e->text += QString::fromStdString(b.text);
  b.text.clear();
}

// "uri\1local\1prefix", "uri\1local" or "local".
void splitName(Builder& b, const char* raw, QString& uri, QString& local, QString& prefix) {
  const char* first = std::strchr(raw, kSeparator);
  if (!first) {
    local = b.shared(raw, std::strlen(raw));
    uri.clear();
    prefix.clear();
    return;
  }
  uri = b.shared(raw, std::size_t(first - raw));
  const char* second = std::strchr(first + 1, kSeparator);
  local = second ? b.shared(first + 1, std::size_t(second - first - 1)) : b.shared(first + 1, std::strlen(first + 1));
  prefix = second ? b.shared(second + 1, std::strlen(second + 1)) : QString();
}

// Flags and empty values are most values of a project file.
QString value(Builder& b, const char* raw) {
  const std::size_t n = std::strlen(raw);
  return n <= 2 ? b.shared(raw, n) : QString::fromUtf8(raw, qsizetype(n));
}

// An unprefixed attribute's name is the name itself; the rest become "prefix:local".
QString attributeName(Builder& b, const char* raw) {
  // expat resolves a prefix on an attribute to its namespace, so xml:lang arrives in three parts
  // and is put back together as "xml:lang".
  if (!std::strchr(raw, kSeparator)) return b.shared(raw, std::strlen(raw));
  QString uri, local, prefix;
  splitName(b, raw, uri, local, prefix);
  return prefix.isEmpty() ? local : prefix + ':' + local;
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* b = static_cast<Builder*>(data);
  if (int(b->stack.size()) >= kMaxDepth) {
    b->tooDeep = true;
    XML_StopParser(b->parser, XML_FALSE);
    return;
  }
  flushText(*b);
  auto e = std::make_shared<XmlElement>();
  splitName(*b, name, e->uri, e->local, e->prefix);
  e->attributes = std::move(b->pendingDeclarations);
  b->pendingDeclarations.clear();
  int count = 0;
  while (attributes[count]) count += 2;
  e->attributes.reserve(e->attributes.size() + count / 2);
  for (int i = 0; attributes[i]; i += 2) {
    e->attributes.emplace_back(attributeName(*b, attributes[i]), value(*b, attributes[i + 1]));
  }
  XmlElement* raw = e.get();
  if (b->stack.empty())
    b->root = std::move(e);
  else
    b->stack.back()->children.push_back(std::move(e));
  b->stack.push_back(raw);
}

void XMLCALL onEnd(void* data, const XML_Char*) {
  auto* b = static_cast<Builder*>(data);
  flushText(*b);
  XmlElement* e = b->stack.back();
  if (!e->children.empty()) e->text = e->text.trimmed();
  b->stack.pop_back();
}

// expat may deliver one run of text in several calls, so the bytes are gathered here and decoded
// in flushText.
void XMLCALL onText(void* data, const XML_Char* s, int length) {
  auto* b = static_cast<Builder*>(data);
  if (!b->stack.empty()) b->text.append(s, std::size_t(length));
}

void XMLCALL onNamespace(void* data, const XML_Char* prefix, const XML_Char* uri) {
  auto* b = static_cast<Builder*>(data);
  b->pendingDeclarations.emplace_back(prefix ? QStringLiteral("xmlns:") + QString::fromUtf8(prefix) : QStringLiteral("xmlns"),
                                      uri ? QString::fromUtf8(uri) : QString());
}

// Characters XML 1.0 cannot hold at all; writing them would make the file unreadable.
bool writable(char16_t c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

const QString* XmlElement::attribute(const char* name) const {
  for (const auto& [key, value] : attributes)
    if (key == QLatin1String(name)) return &value;
  return nullptr;
}

// An attribute that is present but empty yields its empty value, not the fallback.
QString XmlElement::attributeOr(const char* name, const QString& fallback) const {
  const QString* v = attribute(name);
  return v ? *v : fallback;
}

const XmlElement* XmlElement::child(const QString& ns, const char* name) const {
  for (const auto& c : children)
    if (c->is(ns, name)) return c.get();
  return nullptr;
}

std::shared_ptr<XmlElement> ParseXmlDocument(const std::string& bytes, QString* error) {
  Builder b;
  const char separator[2] = {kSeparator, 0};
  b.parser = XML_ParserCreateNS("UTF-8", separator[0]);
  if (!b.parser) return nullptr;
  // Adds the prefix as a third part of names; splitName needs it to keep prefixes as written.
  XML_SetReturnNSTriplet(b.parser, 1);
  XML_SetUserData(b.parser, &b);
  XML_SetElementHandler(b.parser, onStart, onEnd);
  XML_SetCharacterDataHandler(b.parser, onText);
  XML_SetStartNamespaceDeclHandler(b.parser, onNamespace);
  XML_SetParamEntityParsing(b.parser, XML_PARAM_ENTITY_PARSING_NEVER);
  const bool ok = XML_Parse(b.parser, bytes.data(), int(bytes.size()), XML_TRUE) == XML_STATUS_OK;
  // The message has to be fetched before the parser is freed; for the depth stop expat itself
  // would report just an aborted parse.
  if (!ok && error)
    *error = b.tooDeep ? QStringLiteral("elements nested too deeply")
                       : QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(b.parser)));
  XML_ParserFree(b.parser);
  if (!ok || b.tooDeep) return nullptr;
  return b.root;
}

namespace {

// Attributes also escape quotes and the white space that an XML reader would normalise.
QString EscapeXml(const QString& value, bool attribute) {
  QString out;
  out.reserve(value.size());
  for (QChar ch : value) {
    const char16_t c = ch.unicode();
    switch (c) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      // An XML reader turns a bare CR into LF, even in text, so it is written as a reference in
      // both modes.
      case '\r': out += QLatin1String("&#13;"); break;
      case '"':
        if (attribute) out += QLatin1String("&quot;");
        else out += ch;
        break;
      case '\n':
        if (attribute) out += QLatin1String("&#10;");
        else out += ch;
        break;
      case '\t':
        if (attribute) out += QLatin1String("&#9;");
        else out += ch;
        break;
      default:
        if (writable(c)) out += ch;
    }
  }
  return out;
}

}  // namespace

QString EscapeXmlAttribute(const QString& value) { return EscapeXml(value, true); }
QString EscapeXmlText(const QString& value) { return EscapeXml(value, false); }

XmlWriter::XmlWriter() { out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

void XmlWriter::endStartTag() {
  if (stack_.empty() || !stack_.back().tagOpen) return;
  out_ += '>';
  stack_.back().tagOpen = false;
}

void XmlWriter::open(const QString& name) {
  if (!stack_.empty()) {
    endStartTag();
    stack_.back().hasChildren = true;
    if (out_.back() != '\n') out_ += '\n';
  }
  // Taken before the push: the root gets 0 blanks, its child 2, a grandchild 4.
  out_.append(2 * stack_.size(), ' ');
  out_ += '<';
  out_ += name.toStdString();
  stack_.push_back({name});
}

// Must come before the element's first text or child, while its start tag still lacks the ">".
void XmlWriter::attribute(const QString& name, const QString& value) {
  out_ += ' ';
  out_ += name.toStdString();
  out_ += "=\"";
  out_ += EscapeXmlAttribute(value).toStdString();
  out_ += '"';
}

void XmlWriter::text(const QString& value) {
  // Returning before endStartTag lets an element with empty text still close as "/>".
  if (value.isEmpty()) return;
  endStartTag();
  stack_.back().hasText = true;
  out_ += EscapeXmlText(value).toStdString();
}

void XmlWriter::close() {
  Open top = stack_.back();
  stack_.pop_back();
  if (top.tagOpen) {
    out_ += "/>\n";
    return;
  }
  // A leaf's end tag follows its text directly, as added blanks would become content; after
  // children it stands on its own line, level with the start tag because the stack is already
  // popped.
  if (top.hasChildren) {
    if (out_.back() != '\n') out_ += '\n';
    out_.append(2 * stack_.size(), ' ');
  }
  out_ += "</" + top.name.toStdString() + ">\n";
}

void XmlWriter::element(const XmlElement& e) {
  open(e.qualifiedName());
  // Namespace declarations are among these attributes, so they are written back too.
  for (const auto& [name, value] : e.attributes) attribute(name, value);
  text(e.text);
  for (const auto& c : e.children) element(*c);
  close();
}

// Hands the buffer over, so call it once, after the last close(); it closes no open element.
std::string XmlWriter::finish() { return std::move(out_); }

}  // namespace tw::ide
