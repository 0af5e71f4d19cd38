#include "preferencefile.h"

#include "os/files.h"
#include "os/text.h"

#include <climits>

namespace tw::ide {

namespace {

QString fold(const QString& name) { return name.toCaseFolded(); }
QString lookupName(const QString& group, const QString& key) { return fold(group) + '\n' + fold(key); }

// Only blanks and tabs: other white space belongs to the name or value.
QString trimBlanks(const QString& text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.mid(begin, end - begin);
}

// A line break inside a name or value would be read back as lines of their own.
QString oneLine(QString text) {
  text.replace('\r', ' ');
  text.replace('\n', ' ');
  return text;
}

}  // namespace

bool PreferenceFile::load(const QString& path) {
  std::string bytes;
  if (!os::readFile(path.toStdString(), bytes)) {
    clear();
    return false;
  }
  parse(QByteArray::fromStdString(bytes));
  return true;
}

void PreferenceFile::parse(const QByteArray& input) {
  clear();
  std::string_view bytes(input.constData(), std::size_t(input.size()));
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // Decoded whole, then split, so that a mark at the start of a later line stays part of it.
  const QString text = QString::fromStdString(os::lenientUtf8(bytes));
  QString group;
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    const QString line = trimBlanks(text.mid(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
    if (line.isEmpty()) continue;
    if (line.startsWith(';')) {
      lines_.push_back({Kind::Comment, line.mid(1).startsWith(' ') ? line.mid(2) : line.mid(1), {}, {}});
      continue;
    }
    if (line.startsWith('[')) {
      const qsizetype close = line.indexOf(']');
      group = trimBlanks(close < 0 ? line.mid(1) : line.mid(1, close - 1));
      lines_.push_back({Kind::Group, group, {}, {}});
      continue;
    }
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) continue;
    lines_.push_back({Kind::Key, trimBlanks(line.left(equals)), trimBlanks(line.mid(equals + 1)), group});
  }
  reindex();
}

void PreferenceFile::reindex() {
  groups_.clear();
  bool first = true;  // whether the section being read is the first of its group
  for (int i = 0; i < int(lines_.size()); ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::Group) {
      GroupIndex& g = groups_[fold(line.name)];
      first = !g.present;
      g.present = true;
      if (first) g.lastLine = i;
    } else if (line.kind == Kind::Key) {
      GroupIndex& g = groups_[fold(line.group)];
      if (first) g.lastLine = i;
      g.present = true;
      if (const QString k = fold(line.name); !g.firstKey.contains(k)) g.firstKey.insert(k, i);  // the first key of a name wins
    }
  }
  writeFirst_ = first;
}

bool PreferenceFile::hasGroup(const QString& group) const {
  groupsLookedUp_.insert(fold(group));
  const auto it = groups_.find(fold(group));
  return it != groups_.end() && it->present;
}

bool PreferenceFile::setGroup(const QString& group) {
  current_ = group;
  return hasGroup(group);
}

const PreferenceFile::Line* PreferenceFile::find(const QString& group, const QString& key) const {
  lookedUp_.insert(lookupName(group, key));
  groupsLookedUp_.insert(fold(group));
  const auto g = groups_.find(fold(group));
  if (g == groups_.end()) return nullptr;
  const auto k = g->firstKey.find(fold(key));
  return k == g->firstKey.end() ? nullptr : &lines_[*k];
}

QString PreferenceFile::readString(const QString& key, const QString& defaultValue) const {
  return value(current_, key, defaultValue);
}

int PreferenceFile::readInt(const QString& key, int defaultValue) const {
  return intValue(current_, key, defaultValue);
}

QString PreferenceFile::value(const QString& group, const QString& key, const QString& defaultValue) const {
  const Line* line = find(group, key);
  return line ? line->value : defaultValue;
}

int PreferenceFile::intValue(const QString& group, const QString& key, int defaultValue) const {
  const Line* line = find(group, key);
  return line ? parseInt(line->value) : defaultValue;
}

bool PreferenceFile::hasKey(const QString& group, const QString& key) const { return find(group, key) != nullptr; }

int PreferenceFile::keyCount(const QString& group) const {
  const QString folded = fold(group);
  int n = 0;
  for (const Line& line : lines_)
    if (line.kind == Kind::Key && fold(line.group) == folded) ++n;
  return n;
}

int PreferenceFile::parseInt(const QString& text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + (text[i].unicode() - '0');
    if (n > 1LL + INT_MAX) n = 1LL + INT_MAX;
  }
  if (negative) n = -n;
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return int(n);
}

void PreferenceFile::clear() {
  lines_.clear();
  groups_.clear();
  lookedUp_.clear();
  groupsLookedUp_.clear();
  current_.clear();
  writeGroup_.clear();
}

void PreferenceFile::addComment(const QString& text) { lines_.push_back({Kind::Comment, oneLine(text), {}, {}}); }

void PreferenceFile::addGroup(const QString& group) {
  writeGroup_ = oneLine(group);
  current_ = writeGroup_;
  GroupIndex& g = groups_[fold(writeGroup_)];
  lines_.push_back({Kind::Group, writeGroup_, {}, {}});
  writeFirst_ = !g.present;
  if (writeFirst_) g.lastLine = int(lines_.size()) - 1;
  g.present = true;
}

void PreferenceFile::writeString(const QString& key, const QString& value) {
  lines_.push_back({Kind::Key, oneLine(key), oneLine(value), writeGroup_});
  GroupIndex& g = groups_[fold(writeGroup_)];
  const int at = int(lines_.size()) - 1;
  if (writeFirst_) g.lastLine = at;
  g.present = true;
  if (const QString k = fold(lines_.back().name); !g.firstKey.contains(k)) g.firstKey.insert(k, at);
}

void PreferenceFile::insertLine(int at, Line line) {
  lines_.insert(lines_.begin() + at, std::move(line));
  const QString saved = writeGroup_;
  reindex();
  writeGroup_ = saved;
  writeFirst_ = groups_.value(fold(writeGroup_)).lastLine == int(lines_.size()) - 1 || lines_.empty();
}

// Before the first group line: where keys of no group stand.
int PreferenceFile::namelessEnd() const {
  int at = 0;
  while (at < int(lines_.size()) && lines_[at].kind != Kind::Group) ++at;
  return at;
}

void PreferenceFile::set(const QString& group, const QString& key, const QString& value) {
  const QString folded = fold(group);
  const auto g = groups_.find(folded);
  if (g != groups_.end() && g->present) {
    if (const auto k = g->firstKey.find(fold(key)); k != g->firstKey.end()) {
      lines_[*k].value = oneLine(value);
      return;
    }
    insertLine(g->lastLine + 1, {Kind::Key, oneLine(key), oneLine(value), group});
    return;
  }
  if (folded.isEmpty()) {
    insertLine(namelessEnd(), {Kind::Key, oneLine(key), oneLine(value), group});
    return;
  }
  const QString saved = writeGroup_;
  addGroup(group);
  writeString(key, value);
  writeGroup_ = saved;
  writeFirst_ = false;  // appending to the saved group now would not extend its first section
}

void PreferenceFile::keepUnknownFrom(const PreferenceFile& read) {
  // The keys to keep, by group, and the groups this file lacks in the order first read.
  QStringList newGroups;
  QHash<QString, std::vector<Line>> kept;
  QHash<QString, QString> spelling;
  for (const Line& line : read.lines_) {
    if (line.kind == Kind::Comment) continue;
    const QString group = line.kind == Kind::Group ? line.name : line.group;
    const QString folded = fold(group);
    if (!hasGroup(group) && !spelling.contains(folded)) {
      spelling.insert(folded, group);
      newGroups << folded;
    }
    if (line.kind != Kind::Key) continue;
    if (read.lookedUp_.contains(lookupName(group, line.name))) continue;
    const auto g = groups_.find(folded);
    if (g != groups_.end() && g->firstKey.contains(fold(line.name))) continue;
    kept[folded].push_back(line);
  }
  // One pass: each group's kept keys after the last line of its first section.
  QHash<int, QString> after;
  for (auto it = kept.begin(); it != kept.end(); ++it)
    if (!newGroups.contains(it.key())) after.insert(groups_.value(it.key()).lastLine, it.key());
  const int loose = newGroups.contains(QString()) ? namelessEnd() : -1;
  std::vector<Line> merged;
  merged.reserve(lines_.size());
  for (int i = 0; i <= int(lines_.size()); ++i) {
    if (i == loose)
      for (const Line& line : kept.value(QString())) merged.push_back(line);
    if (i == int(lines_.size())) break;
    merged.push_back(lines_[std::size_t(i)]);
    if (const auto a = after.find(i); a != after.end())
      for (const Line& line : kept.value(*a)) merged.push_back(line);
  }
  for (const QString& folded : newGroups) {
    const std::vector<Line> keys = kept.value(folded);
    // A group the reader consulted and took everything from is not kept for its name alone.
    if (folded.isEmpty() || (keys.empty() && read.groupsLookedUp_.contains(folded))) continue;
    merged.push_back({Kind::Group, spelling[folded], {}, {}});
    for (Line line : keys) {
      line.group = spelling[folded];
      merged.push_back(line);
    }
  }
  lines_ = std::move(merged);
  const QString saved = writeGroup_;
  reindex();
  writeGroup_ = saved;
  writeFirst_ = false;
}

QByteArray PreferenceFile::serialize() const {
  QByteArray out = "\xEF\xBB\xBF\r\n";
  for (const Line& line : lines_) {
    switch (line.kind) {
      case Kind::Comment: out += "; " + line.name.toUtf8(); break;
      case Kind::Group: out += "[" + line.name.toUtf8() + "]"; break;
      case Kind::Key: out += line.name.toUtf8() + " = " + line.value.toUtf8(); break;
    }
    out += "\r\n";
  }
  return out;
}

bool PreferenceFile::save(const QString& path, QString* error) const {
  const QByteArray bytes = serialize();
  std::string reason;
  if (os::writeFileAtomic(path.toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())), &reason))
    return true;
  if (error) *error = QString::fromStdString(reason);
  return false;
}

}  // namespace tw::ide
