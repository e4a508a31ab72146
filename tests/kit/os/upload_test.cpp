// Stored file names reduced to a bare name, and the upload size limit.
#include <gtest/gtest.h>

#include "kit/os/upload.h"

using namespace Qt::StringLiterals;

TEST(Upload, StoredNamesBecomeBareNames) {
  const struct {
    QString stored, bare;
  } cases[] = {
      {u"plan.pdf"_s, u"plan.pdf"_s},
      {u"../../x"_s, u"x"_s},
      {u"C:\\Docs\\Plan 2026.docx"_s, u"Plan 2026.docx"_s},
      {u"/etc/passwd"_s, u"passwd"_s},
      {u"a/b\\c.txt "_s, u"c.txt"_s},
      {u"carpeta/"_s, u""_s},
      {u".."_s, u""_s},
      {u"x/."_s, u""_s},
      {u"   "_s, u""_s},
      {u""_s, u""_s},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::os::bareFileName(c.stored), c.bare) << c.stored.toStdString();
}

TEST(Upload, TheLimitIsBelowThirtyTwoMebibytes) {
  EXPECT_TRUE(kit::os::fitsUpload(0));
  EXPECT_TRUE(kit::os::fitsUpload(33554431));
  EXPECT_FALSE(kit::os::fitsUpload(33554432));
  EXPECT_FALSE(kit::os::fitsUpload(-1));
}
