#include "preferencefile.h"

#include "os/files.h"
#include "os/text.h"

#include <climits>

namespace tw::ide {

namespace {

// Names are nearly always ASCII, where folding is lowering A-Z: Qt's full folding walks its
// Unicode tables for every character, and copies even a name that is already folded.
QString fold(const QString& name) {
  bool upper = false;
  for (const QChar c : name) {
    if (c.unicode() >= 0x80) return name.toCaseFolded();
    upper = upper || (c >= u'A' && c <= u'Z');
  }
  if (!upper) return name;
  QString folded = name;
  for (QChar& c : folded)
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 0x20);
  return folded;
}
// Made in one allocation: the key is folded as it is appended.
QString foldedLookupName(const QString& foldedGroup, const QString& key) {
  QString name;
  name.reserve(foldedGroup.size() + 1 + key.size());
  name += foldedGroup;
  name += '\n';
  for (const QChar c : key) {
    if (c.unicode() >= 0x80) {
      name.truncate(foldedGroup.size() + 1);
      name += key.toCaseFolded();
      return name;
    }
    name += c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 0x20) : c;
  }
  return name;
}
QString lookupName(const QString& group, const QString& key) { return foldedLookupName(fold(group), key); }

// The folded name of the group of a run of lines: folded once per run, not per line.
class GroupFolder {
 public:
  const QString& operator()(const QString& group) {
    if (!valid_ || group != last_) {
      last_ = group;
      folded_ = fold(group);
      valid_ = true;
    }
    return folded_;
  }

 private:
  QString last_, folded_;
  bool valid_ = false;
};

// Only blanks and tabs: other white space belongs to the name or value.
QStringView trimBlanks(QStringView text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
  while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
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
  lines_.reserve(std::size_t(text.count(u'\n')) + 1);
  QString group;
  qsizetype start = 0;
  // The next CR and LF, each searched again only once passed (-1: none left).
  qsizetype cr = -2, lf = -2;
  while (start <= text.size()) {
    if (cr != -1 && cr < start) cr = text.indexOf(u'\r', start);
    if (lf != -1 && lf < start) lf = text.indexOf(u'\n', start);
    qsizetype end = text.size();
    if (cr >= 0) end = cr;
    if (lf >= 0 && lf < end) end = lf;
    const QStringView line = trimBlanks(QStringView(text).mid(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
    if (line.isEmpty()) continue;
    if (line.startsWith(';')) {
      lines_.push_back({Kind::Comment, (line.mid(1).startsWith(u' ') ? line.mid(2) : line.mid(1)).toString(), {}, {}});
      continue;
    }
    if (line.startsWith('[')) {
      const qsizetype close = line.indexOf(']');
      group = trimBlanks(close < 0 ? line.mid(1) : line.mid(1, close - 1)).toString();
      lines_.push_back({Kind::Group, group, {}, {}});
      continue;
    }
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) continue;
    lines_.push_back({Kind::Key, trimBlanks(line.left(equals)).toString(), trimBlanks(line.mid(equals + 1)).toString(), group});
  }
  writeFirst_ = reindex();
  indexed_ = true;
}

bool PreferenceFile::reindex() const {
  groups_.clear();
  keys_.clear();
  keys_.reserve(qsizetype(lines_.size()));
  GroupFolder folder;
  bool first = true;  // whether the section being read is the first of its group
  for (int i = 0; i < int(lines_.size()); ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::Group) {
      GroupIndex& g = groups_[folder(line.name)];
      first = !g.present;
      g.present = true;
      if (first) g.lastLine = i;
    } else if (line.kind == Kind::Key) {
      const QString& folded = folder(line.group);
      GroupIndex& g = groups_[folded];
      if (first) g.lastLine = i;
      g.present = true;
      ++g.keyLines;
      // The first key of a name wins.
      line.lookup = foldedLookupName(folded, line.name);
      if (!keys_.contains(line.lookup)) keys_.insert(line.lookup, i);
    }
  }
  return first;
}

bool PreferenceFile::hasGroup(const QString& group) const {
  ensureIndex();
  groupsLookedUp_.insert(fold(group));
  const auto it = groups_.find(fold(group));
  return it != groups_.end() && it->present;
}

bool PreferenceFile::setGroup(const QString& group) {
  current_ = group;
  return hasGroup(group);
}

const PreferenceFile::Line* PreferenceFile::find(const QString& group, const QString& key) const {
  ensureIndex();
  const QString name = lookupName(group, key);
  lookedUp_.insert(name);
  groupsLookedUp_.insert(fold(group));
  const auto k = keys_.constFind(name);
  return k == keys_.cend() ? nullptr : &lines_[*k];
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

void PreferenceFile::forEachKey(
    const std::function<void(const QString& group, const QString& key, const QString& value)>& visit) const {
  for (const Line& line : lines_)
    if (line.kind == Kind::Key) visit(line.group, line.name, line.value);
}

bool PreferenceFile::hasKey(const QString& group, const QString& key) const { return find(group, key) != nullptr; }

int PreferenceFile::keyCount(const QString& group) const {
  ensureIndex();
  const auto g = groups_.find(fold(group));
  return g == groups_.end() ? 0 : g->keyLines;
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
  keys_.clear();
  indexed_ = true;
  lookedUp_.clear();
  groupsLookedUp_.clear();
  current_.clear();
  writeGroup_.clear();
}

void PreferenceFile::addComment(const QString& text) { lines_.push_back({Kind::Comment, oneLine(text), {}, {}}); }

void PreferenceFile::addGroup(const QString& group) {
  ensureIndex();
  writeGroup_ = oneLine(group);
  current_ = writeGroup_;
  GroupIndex& g = groups_[fold(writeGroup_)];
  lines_.push_back({Kind::Group, writeGroup_, {}, {}});
  writeFirst_ = !g.present;
  if (writeFirst_) g.lastLine = int(lines_.size()) - 1;
  g.present = true;
}

void PreferenceFile::writeString(const QString& key, const QString& value) {
  ensureIndex();
  lines_.push_back({Kind::Key, oneLine(key), oneLine(value), writeGroup_});
  GroupIndex& g = groups_[fold(writeGroup_)];
  const int at = int(lines_.size()) - 1;
  if (writeFirst_) g.lastLine = at;
  g.present = true;
  ++g.keyLines;
  const QString& k = lines_.back().lookup = lookupName(writeGroup_, lines_.back().name);
  if (!keys_.contains(k)) keys_.insert(k, at);
}

// A key line at the end of its group's first section (or of the keys before any group), a key
// the group lacks: the index shifts instead of being made anew, so a few writes into a large
// file stay cheap.
void PreferenceFile::insertLine(int at, Line line) {
  for (GroupIndex& g : groups_)
    if (g.lastLine >= at) ++g.lastLine;
  for (int& k : keys_)
    if (k >= at) ++k;
  GroupIndex& g = groups_[fold(line.group)];
  line.lookup = lookupName(line.group, line.name);
  keys_.insert(line.lookup, at);
  g.lastLine = at;
  g.present = true;
  ++g.keyLines;
  lines_.insert(lines_.begin() + at, std::move(line));
  writeFirst_ = groups_.value(fold(writeGroup_)).lastLine == int(lines_.size()) - 1;
}

// Before the first group line: where keys of no group stand.
int PreferenceFile::namelessEnd() const {
  int at = 0;
  while (at < int(lines_.size()) && lines_[at].kind != Kind::Group) ++at;
  return at;
}

void PreferenceFile::set(const QString& group, const QString& key, const QString& value) {
  ensureIndex();
  const QString folded = fold(group);
  const auto g = groups_.find(folded);
  if (g != groups_.end() && g->present) {
    if (const auto k = keys_.find(lookupName(group, key)); k != keys_.end()) {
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
  // The groups of `read` in the order first read, each with the keys to keep. Every lookup is
  // hashed and made once per run of lines of one group: a file may hold a hundred thousand
  // groups this one lacks.
  struct Kept {
    QString spelling, folded;
    bool isNew = false;  // this file lacks the group
    std::vector<Line> keys;
  };
  ensureIndex();
  std::vector<Kept> kept;
  QHash<QString, int> keptIndex;  // folded name -> element of kept
  const QString* runGroup = nullptr;
  int run = -1;
  for (const Line& line : read.lines_) {
    if (line.kind == Kind::Comment) continue;
    const QString& group = line.kind == Kind::Group ? line.name : line.group;
    if (!runGroup || group != *runGroup) {
      const QString folded = fold(group);
      auto it = keptIndex.find(folded);
      if (it == keptIndex.end()) {
        const auto g = groups_.constFind(folded);
        it = keptIndex.insert(folded, int(kept.size()));
        kept.push_back({group, folded, g == groups_.cend() || !g->present, {}});
      }
      run = *it;
      runGroup = &group;
    }
    if (line.kind != Kind::Key) continue;
    Kept& k = kept[std::size_t(run)];
    const QString name = line.lookup.isEmpty() ? foldedLookupName(k.folded, line.name) : line.lookup;
    if (read.lookedUp_.contains(name) || (!k.isNew && keys_.contains(name))) continue;
    k.keys.push_back(line);
  }
  // One pass: each known group's kept keys after the last line of its first section.
  QHash<int, int> after;
  const Kept* loose = nullptr;
  for (const Kept& k : kept) {
    if (k.keys.empty()) continue;
    if (!k.isNew) after.insert(groups_.value(k.folded).lastLine, int(&k - kept.data()));
    else if (k.folded.isEmpty()) loose = &k;
  }
  const int looseAt = loose ? namelessEnd() : -1;
  std::vector<Line> merged;
  merged.reserve(lines_.size() + read.lines_.size());
  for (int i = 0; i <= int(lines_.size()); ++i) {
    if (i == looseAt) merged.insert(merged.end(), loose->keys.begin(), loose->keys.end());
    if (i == int(lines_.size())) break;
    merged.push_back(std::move(lines_[std::size_t(i)]));
    if (const auto a = after.constFind(i); a != after.cend()) {
      const std::vector<Line>& keys = kept[std::size_t(*a)].keys;
      merged.insert(merged.end(), keys.begin(), keys.end());
    }
  }
  for (Kept& k : kept) {
    // A group the reader consulted and took everything from is not kept for its name alone.
    if (!k.isNew || k.folded.isEmpty() || (k.keys.empty() && read.groupsLookedUp_.contains(k.folded))) continue;
    merged.push_back({Kind::Group, k.spelling, {}, {}});
    for (Line& line : k.keys) {
      line.group = k.spelling;
      merged.push_back(std::move(line));
    }
  }
  lines_ = std::move(merged);
  groups_.clear();
  keys_.clear();
  indexed_ = false;
  writeFirst_ = false;
}

// The text whole, then encoded once: a file of many lines costs a few allocations, not several
// per line.
QByteArray PreferenceFile::serialize() const {
  qsizetype size = 3;
  for (const Line& line : lines_) size += line.name.size() + line.value.size() + 5;
  QString text;
  text.reserve(size);
  text += QChar(0xFEFF);
  text += u"\r\n";
  for (const Line& line : lines_) {
    switch (line.kind) {
      case Kind::Comment:
        text += u"; ";
        text += line.name;
        break;
      case Kind::Group:
        text += u'[';
        text += line.name;
        text += u']';
        break;
      case Kind::Key:
        text += line.name;
        text += u" = ";
        text += line.value;
        break;
    }
    text += u"\r\n";
  }
  return text.toUtf8();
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
