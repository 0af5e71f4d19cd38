#include "utilities.h"

#include "catalog.h"
#include "os/files.h"

namespace tw::ide {

QString NormalizePath(const QString& input) {
  if (input.isEmpty()) return {};
  QString p = input;
  p.replace('\\', '/');
  qsizetype i = 0;
  while (i < p.size()) {
    if (p[i] != '/') {
      ++i;
      continue;
    }
    if (QStringView(p).mid(i, 4) == u"/../") {
      qsizetype before = i > 0 ? p.lastIndexOf('/', i - 1) : -1;
      if (before < 0) return {};  // ".." climbs above the start
      p = p.left(before) + p.mid(i + 3);
      i = before;
    } else if (QStringView(p).mid(i, 3) == u"/./") {
      p.remove(i + 1, 2);
    } else if (QStringView(p).mid(i, 2) == u"//") {
      p.remove(i, 1);
    } else {
      ++i;
    }
  }
  return p;
}

QString ResolvePath(const QString& base, const QString& path) {
  if (base.isEmpty()) return NormalizePath(path);
  QString b = NormalizePath(base);
  if (!b.endsWith('/')) b += '/';
  QString p = path;
  p.replace('\\', '/');
  return NormalizePath(p.startsWith('/') ? p : b + p);
}

QString CreateRelativePath(const QString& base, const QString& path) {
  if (path.isEmpty()) return {};
  QString b = NormalizePath(base);
  QString p = NormalizePath(path);
  if (!b.startsWith('/') || !p.startsWith('/')) return p;
  if (!b.endsWith('/')) b += '/';
  qsizetype i = b.size();
  while (i > 0 && !(b[i - 1] == '/' && QStringView(b).left(i) == QStringView(p).left(i))) --i;
  QString restBase = b.mid(i), restPath = p.mid(i);
  qsizetype levels = restBase.count('/');
  if (levels >= 4) return p;
  return QString("../").repeated(levels) + restPath;
}

bool IsSamePath(const QString& a, const QString& b) {
  QString x = NormalizePath(a), y = NormalizePath(b);
  return !x.isEmpty() && !y.isEmpty() && x == y;
}

bool CreateDirectoryPath(const QString& path) {
  if (path.isEmpty()) return false;
  std::string p = NormalizePath(path).toStdString();
  if (p.empty()) return false;
  if (tw::os::isFolder(p)) return true;
  if (tw::os::pathExists(p)) return false;
  return tw::os::createFolderChain(p) && tw::os::isFolder(p);
}

QString UnescapeText(const QString& text, const QString& newline) {
  QString out;
  qsizetype i = 0;
  for (; i + 1 < text.size(); ++i) {
    if (text[i] == '\\' && text[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (text[i] == '\\' && text[i + 1] == 'n') {
      out += newline;
      ++i;
    } else {
      out += text[i];
    }
  }
  if (i < text.size()) out += text[i];
  return out;
}

int ParseNumber(const QString& text, int defaultValue) {
  if (text.isEmpty()) return defaultValue;
  QString s;
  for (QChar c : text)
    if (QStringView(u"1234567890+-$%.eE").contains(c)) s += c;
  qsizetype i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') base = 16, ++i;
  else if (i < s.size() && s[i] == '%') base = 2, ++i;
  std::uint64_t value = 0;
  for (; i < s.size(); ++i) {
    int d = -1;
    char16_t c = s[i].unicode();
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && (c == 'e' || c == 'E')) d = 14;  // the only letters left
    if (d < 0 || d >= base) break;
    value = value * std::uint64_t(base) + std::uint64_t(d);
  }
  auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  return negative ? -v : v;
}

QString FormatByteSize(std::int64_t bytes) {
  if (bytes < 1024) return QString::number(bytes) + " Byte";
  auto scaled = [&](double unit, const char* name) {
    return QString::number(double(float(double(bytes) / unit)), 'f', 2) + name;
  };
  if (bytes < 1048576) return scaled(1024.0, " Kb");
  if (bytes < 1073741824) return scaled(1048576.0, " Mb");
  return scaled(1073741824.0, " Gb");
}

int UpperCaseChar(int character) {
  int c = character & 0xFF;
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}

QString YesOrEmpty(bool flag) { return flag ? Language("Misc", "Yes") : QString(); }

const char* ToAsciiBuffer(const QString& text) {
  static QByteArray buffer;
  buffer = text.toUtf8();
  return buffer.constData();
}

const char* ToUtf8Buffer(const QString& text) {
  static QByteArray buffer;
  buffer = text.toUtf8();
  return buffer.constData();
}

const std::uint16_t* FindInWordArray(const std::uint16_t* array, int count, std::uint16_t value) {
  for (int i = 0; array && i < count; ++i)
    if (array[i] == value) return array + i;
  return nullptr;
}

bool EnsureVisiblePosition(const QRect& window, const std::vector<QRect>& desktops, QPoint& moveTo) {
  const int x = window.x(), y = window.y(), width = window.width();
  const int r = x + width;
  int chosen = -1, kind = 0;
  for (size_t i = 0; i < desktops.size(); ++i) {
    const QRect& d = desktops[i];
    const int dl = d.x(), dt = d.y(), dr = dl + d.width(), db = dt + d.height();
    if (r > dl + 50 && x < dr - 50 && y > dt && y < db - 50) return false;
    int k = 0;
    if (dl < x && x < dr) k = (dt < y && y < db) ? 1 : (dt < y + 50 && y + 50 < db) ? 2 : 0;
    else if (dl < r && r < dr) k = (dt < y && y < db) ? 3 : (dt < y + 50 && y + 50 < db) ? 4 : 0;
    if (k) chosen = int(i), kind = k;
  }
  if (chosen < 0) {
    moveTo = QPoint(100, 100);
    return true;
  }
  const QRect& d = desktops[chosen];
  const int dl = d.x(), dt = d.y(), dr = dl + d.width(), db = dt + d.height();
  int nx = x, ny = y, nr = r;
  switch (kind) {
    case 1: ny = std::min(y, db - 50); nx = std::min(x, dr - 50); break;
    case 2: ny = std::max(y, dt); nx = std::min(x, dr - 50); break;
    case 3: ny = std::min(y, db - 50); nr = std::max(r, dl + 50); nx = nr - width; break;
    case 4: ny = std::max(y, dt); nr = std::max(r, dl + 50); nx = nr - width; break;
  }
  moveTo = QPoint(nx, ny);
  return true;
}

// ---- prefix tree ------------------------------------------------------------------------------

PrefixTreeNode::~PrefixTreeNode() {
  std::vector<std::unique_ptr<PrefixTreeNode>> pending;
  if (child) pending.push_back(std::move(child));
  if (next) pending.push_back(std::move(next));
  while (!pending.empty()) {
    std::unique_ptr<PrefixTreeNode> n = std::move(pending.back());
    pending.pop_back();
    if (n->child) pending.push_back(std::move(n->child));
    if (n->next) pending.push_back(std::move(n->next));
  }
}

namespace {
std::unique_ptr<PrefixTreeNode> makeNode(const QString& fragment, std::int32_t value) {
  auto n = std::make_unique<PrefixTreeNode>();
  n->fragment = fragment;
  n->value = value;
  return n;
}
}  // namespace

void AddToPrefixTree(PrefixTree& tree, const QString& key, std::int32_t value) {
  if (value == 0 || key.isEmpty()) return;
  QString k = key.toLower();
  PrefixTree* list = &tree;
  for (;;) {
    PrefixTree* slot = list;
    while (*slot && (*slot)->fragment[0] < k[0]) slot = &(*slot)->next;
    if (!*slot || (*slot)->fragment[0] != k[0]) {
      auto n = makeNode(k, value);
      n->next = std::move(*slot);
      *slot = std::move(n);
      return;
    }
    PrefixTreeNode* n = slot->get();
    const QString frag = n->fragment;
    qsizetype c = 0;
    while (c < frag.size() && c < k.size() && frag[c] == k[c]) ++c;
    if (c == frag.size() && c == k.size()) {
      if (!n->value) n->value = value;  // the first value stays
      return;
    }
    if (c == frag.size()) {
      k = k.mid(c);
      if (n->child) {
        list = &n->child;
        continue;
      }
      n->child = makeNode(k, value);
      return;
    }
    auto rest = makeNode(frag.mid(c), n->value);
    rest->child = std::move(n->child);
    n->fragment = frag.left(c);
    if (c == k.size()) {
      n->value = value;
      n->child = std::move(rest);
      return;
    }
    auto added = makeNode(k.mid(c), value);
    n->value = 0;
    if (rest->fragment[0] < added->fragment[0]) {
      rest->next = std::move(added);
      n->child = std::move(rest);
    } else {
      added->next = std::move(rest);
      n->child = std::move(added);
    }
    return;
  }
}

const PrefixTreeNode* FindPrefixTreeNode(const PrefixTree& tree, const QString& key, bool exact) {
  if (key.isEmpty()) return nullptr;
  const QString k = key.toLower();
  const PrefixTreeNode* n = tree.get();
  qsizetype pos = 0;
  for (;;) {
    while (n && n->fragment[0] < k[pos]) n = n->next.get();
    if (!n || n->fragment[0] != k[pos]) return nullptr;
    qsizetype c = 0;
    while (c < n->fragment.size() && pos < k.size() && n->fragment[c] == k[pos]) ++c, ++pos;
    if (pos < k.size()) {
      if (c != n->fragment.size()) return nullptr;
      n = n->child.get();
      continue;
    }
    if (!exact) return n;
    return c == n->fragment.size() ? n : nullptr;
  }
}

std::int32_t PrefixTreeValue(const PrefixTree& tree, const QString& key) {
  const PrefixTreeNode* n = FindPrefixTreeNode(tree, key, true);
  return n ? n->value : 0;
}

void FreePrefixTree(PrefixTree& tree) { tree.reset(); }

// ---- version texts ------------------------------------------------------------------------------

int VersionNumberFromWord(const QString& word) {
  const QString w = word.trimmed();
  const qsizetype dot = w.indexOf('.');
  bool ok = false;
  const int major = w.left(dot < 0 ? w.size() : dot).toInt(&ok);
  if (!ok || major < 0 || major > 1000000) return 0;
  if (dot < 0) return major * 100;
  const int minor = w.mid(dot + 1, 2).leftJustified(2, '0').toInt(&ok);
  return ok && minor >= 0 ? major * 100 + minor : 0;
}

bool ParseVersionString(const QString& input, VersionInfo& info) {
  QString text = input.toUpper().trimmed();
  QStringList fields = text.split(' ', Qt::SkipEmptyParts);
  if (fields.value(0) != QLatin1String("TARNWICK")) return false;
  text.replace(QStringLiteral(" LTS "), QStringLiteral(" "));
  fields = text.split(' ', Qt::SkipEmptyParts);
  info.version = VersionNumberFromWord(fields.value(1));
  if (fields.value(2) == QLatin1String("ALPHA")) info.beta = fields.value(3).toInt();
  else if (fields.value(2) == QLatin1String("BETA")) info.beta = fields.value(3).toInt() * 256;
  else info.beta = 0xFFFF;
  info.os = text.contains("WINDOWS") ? 1 : text.contains("LINUX") ? 2 : text.contains("MACOS") ? 4 : 3;
  info.cpu = text.contains("X86") ? 2 : text.contains("X64") ? 4 : text.contains("POWERPC") ? 3 : text.contains("ARM64") ? 6 : 1;
  if (text.contains("C BACKEND")) info.cBackend = 1;
  return true;
}

bool CompareVersionStrings(const QString& a, const QString& b, int flags) {
  VersionInfo x, y;
  if (!ParseVersionString(a, x) || !ParseVersionString(b, y)) return false;
  if (x.cBackend != y.cBackend) return false;
  if ((flags & SameOs) && x.os != y.os) return false;
  if ((flags & SameVersion) && x.version != y.version) return false;
  if ((flags & VersionAtLeast) && y.version < x.version) return false;
  if ((flags & SameBeta) && x.beta != y.beta) return false;
  if ((flags & BetaAtLeast) && y.beta < x.beta) return false;
  if ((flags & SameCpu) && x.cpu != y.cpu) return false;
  return true;
}

}  // namespace tw::ide
