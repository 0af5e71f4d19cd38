// Archives made with libzip for the theme tests.
#pragma once
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QFile>
#include <string>
#include <vector>

namespace tw::ide {

// One entry to write; store keeps the data uncompressed, otherwise it is deflated.
struct Member {
  std::string name, data;
  bool store = false;
};

// A file that cannot be opened gives an empty string.
inline std::string readFile(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

inline std::string makeZip(const std::vector<Member>& members, const std::string& comment = {}) {
  test::TempFolder dir;
  const std::string path = dir.path() + "/t.zip";
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(zip, nullptr);
  for (const Member& m : members) {
    // libzip does not copy the data, so members must stay unchanged until zip_close().
    zip_source_t* source = zip_source_buffer(zip, m.data.data(), m.data.size(), 0);
    const zip_int64_t index = zip_file_add(zip, m.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0);
    zip_set_file_compression(zip, zip_uint64_t(index), m.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (!comment.empty()) zip_set_archive_comment(zip, comment.data(), zip_uint16_t(comment.size()));
  // Closing is what writes the file, so it must come before the read; the temporary folder lives
  // until this function returns.
  EXPECT_EQ(zip_close(zip), 0);
  return readFile(path);
}


}  // namespace tw::ide
