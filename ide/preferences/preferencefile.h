// The one reader and writer of preference-format files (the preference file, tools, colour
// schemes and themes): "[Group]" and "Key = Value" lines, groups and keys matched ignoring case.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

namespace tw::ide {

class PreferenceFile {
 public:
  // ---- reading ----
  bool load(const QString& path);  // false when the file cannot be read (then it is empty)
  void parse(const QByteArray& bytes);
  bool hasGroup(const QString& group) const;
  // Lookups go to the current group; every section of that name counts, the first key wins.
  bool setGroup(const QString& group);  // false when the file has no such group
  const QString& currentGroup() const { return current_; }
  QString readString(const QString& key, const QString& defaultValue = QString()) const;
  int readInt(const QString& key, int defaultValue = 0) const;
  QString value(const QString& group, const QString& key, const QString& defaultValue) const;
  int intValue(const QString& group, const QString& key, int defaultValue) const;
  bool hasKey(const QString& group, const QString& key) const;
  // The key lines of every section of the group: what bounds a count read from it.
  int keyCount(const QString& group) const;
  bool isEmpty() const { return lines_.empty(); }
  // Every key line in file order with the group it stands in ("" before any group line).
  void forEachKey(const std::function<void(const QString& group, const QString& key, const QString& value)>& visit) const;
  // Leading digits with an optional sign, 0 when none, saturated to 32 bits.
  static int parseInt(const QString& text);

  // ---- writing ----
  void clear();
  void addComment(const QString& text);
  void addGroup(const QString& group);  // also the current group for writes
  void writeString(const QString& key, const QString& value);
  void writeInt(const QString& key, int value) { writeString(key, QString::number(value)); }
  // Replaces the first key of the name in the group, else adds it at the group's end.
  void set(const QString& group, const QString& key, const QString& value);
  void set(const QString& group, const QString& key, int value) { set(group, key, QString::number(value)); }

  // Every key of `read` that was neither looked up there nor written here, and every group
  // this file lacks, in the order read: the keys of a group this file has go to the end of it.
  void keepUnknownFrom(const PreferenceFile& read);

  QByteArray serialize() const;
  bool save(const QString& path, QString* error = nullptr) const;

 private:
  enum class Kind { Comment, Group, Key };
  struct Line {
    Kind kind;
    QString name, value;
    QString group;  // the group a key line stands in
    mutable QString lookup;  // of a key line: its folded "group\nkey", made by the index
  };
  struct GroupIndex {
    int lastLine = -1;             // the last line of the group's first section
    int keyLines = 0;              // in every section
    bool present = false;
  };
  const Line* find(const QString& group, const QString& key) const;
  // Builds the index; whether the last section read is the first of its group.
  bool reindex() const;
  void ensureIndex() const {
    if (!indexed_) indexed_ = (reindex(), true);
  }
  void insertLine(int at, Line line);
  int namelessEnd() const;

  std::vector<Line> lines_;
  // Made again only when next asked: a file that keeps unknown content is often only written.
  mutable QHash<QString, GroupIndex> groups_;  // by folded name; "" holds keys before any group line
  mutable QHash<QString, int> keys_;           // folded "group\nkey" -> its first line
  mutable bool indexed_ = true;
  QString current_, writeGroup_;
  bool writeFirst_ = true;  // whether writes extend the first section of their group
  mutable QSet<QString> lookedUp_;  // folded "group\nkey"
  mutable QSet<QString> groupsLookedUp_;
};

}  // namespace tw::ide
