#pragma once

#include <QString>
#include <QStringView>

// Characters that are not seen as what they are where text from outside is
// shown, logged or used as a name: controls (a terminal's escapes, a bell,
// a line break), format characters (a right-to-left override turning
// "x\u202Efdp.exe" into "xexe.pdf", zero-width spaces, soft hyphens) and the
// line and paragraph separators.
namespace kit::os {

// True for a character of category Cc, Cf, Zl or Zp.
bool isUnseen(char32_t c);

// `text` with each such character (a whole surrogate pair for one beyond
// the first plane) replaced by `by`, or removed when `by` is empty.
QString replaceUnseen(QStringView text, QStringView by);

}  // namespace kit::os
