#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "kit/print/fit.h"

// Whether a printed form can be read: its PDF read back (pdf_reader), the
// letters, rules and pictures as the PDF draws them.
namespace testsupport {

struct LegibleForm {
  QString pdf;
  // The fields given to the form, each to be found whole at its own place:
  // its words one after another on one page, as drawn, nothing between them
  // (a field that wraps goes on on its next line), each word whole and
  // apart from the words beside it (a word broken at a line's end carries
  // a hyphen there). A repeat elsewhere does not stand for a field that is
  // lost: a text listed twice is to be found at two places. A line break in
  // a field's text is where the form begins a new line: the word after it
  // stands below the one before it.
  QStringList data;
  // Long texts (memos) that may go on over pages and share their lines with
  // another column: their words found whole in the order they are written.
  QStringList flowing;
  // Fields one above the other (upper, lower) that keep apart: the lower's
  // highest ink stands below the upper's lowest.
  std::vector<std::pair<QString, QString>> apart;
  double marginPt = 3 / 25.4 * 72;  // the unprintable margin on every side
  // The smallest size a word may be set at, in points (0: any).
  double leastPoints = 6;
  // The narrowest a letter may be condensed to, of its face's width.
  double leastStretch = kit::print::kLeastStretch / 100.0;
  // Fields that print at a size at least (text, points): each word of the
  // field where it is first found whole.
  std::vector<std::pair<QString, double>> sized;
};

// What makes the pages hard to read, one text per fault (none: legible).
// Each letter is measured by its ink, the outline of its glyph in the face
// the PDF embeds, where the page draws it, against the rules and pictures
// the page draws (pdfPages): a letter whose ink meets another letter's (but
// for two letters the face sets side by side on one line), touches a rule's
// stroke or lies under a picture, or reaches past the printable area, a
// letter over a signing line (a word of dots or underscores) within a fifth
// of its size of the line's ink, and a letter the PDF gives no outline for;
// then a letter condensed below the least width, a word set smaller than
// the least size or than its field's, a field of the data not
// found whole at a place of its own, a field on several lines less than a
// line apart (its face's ascent and descent), a flowing text's word not
// found in order, fields kept apart that are not. A word with a letter at
// fault does not count as found.
QStringList legibilityFaults(const LegibleForm& form);

// Writes the job as `form.pdf` and checks it.
QStringList legibilityFaults(const kit::print::Printer& job, const LegibleForm& form);
QStringList legibilityFaults(const kit::print::Printer& job, const QString& pdf, const QStringList& data,
                             const QStringList& flowing = {}, double leastPoints = 6);

}  // namespace testsupport
