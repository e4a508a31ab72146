/*
 * Classifies code points by Unicode category and rebuilds a text with the unseen ones replaced.
 */
#include "kit/os/unseen.h"

#include <QChar>

namespace kit::os {

bool isUnseen(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
  }
}

QString replaceUnseen(QStringView text, QStringView by) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A pair is decoded to one code point so that a format character beyond the first plane is
    // caught; a lone surrogate is checked alone and kept.
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i].unicode());
    if (isUnseen(c)) out += by;
    else out += pair ? text.mid(i, 2) : text.mid(i, 1);
    if (pair) ++i;
  }
  return out;
}

}  // namespace kit::os
