#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace kit::print {
class Printer;
}

// Whether a printed form can be read: its PDF read back (pdf_reader) and the
// rules its job drew.
namespace testsupport {

// A straight rule drawn on a page (a line or one edge of a box), in points
// from the paper's top-left corner, as the PDF places it.
struct PageRule {
  QPointF from, to;
};
// The rules of every page of a job (before it is released).
std::vector<std::vector<PageRule>> pageRules(const kit::print::Printer& job);
// The pictures of every page of a job, in points from the paper's top-left corner.
std::vector<std::vector<QRectF>> pagePictures(const kit::print::Printer& job);

struct LegibleForm {
  QString pdf;
  // The rules of each page: a rule that crosses a word puts it outside its
  // cell. Empty for forms whose grid is text.
  std::vector<std::vector<PageRule>> rules;
  // The pictures of each page: a word they cover cannot be read.
  std::vector<std::vector<QRectF>> pictures;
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
  // Fields one above the other (upper, lower) whose lines keep apart: no
  // line of the lower reaches into the upper's.
  std::vector<std::pair<QString, QString>> apart;
  // Words keep clear of the rules: a rule that touches a word's box, under
  // its letters (where it reads as an underline) or beside them, is a fault
  // as one across its letters is.
  bool clearOfRules = false;
  double marginPt = 3 / 25.4 * 72;  // the unprintable margin on every side
  // The smallest size a word may be set at, in points (0: any).
  double leastPoints = 6;
};

// What makes the pages hard to read, one text per fault (none: legible):
// two words whose boxes overlap (beyond what accents and line spacing
// share), a word reaching past the printable area, a word crossed by a rule
// or covered by a picture, a word set smaller than the least size, a field
// of the data not found whole at a place of its own, a flowing text's word
// not found in order. A word that overlaps another, is crossed or covered,
// or reaches past the area does not count as found.
QStringList legibilityFaults(const LegibleForm& form);

// Writes the job as `form.pdf` and checks it with the job's pictures and,
// with `cells`, its rules.
QStringList legibilityFaults(const kit::print::Printer& job, LegibleForm form, bool cells = true);
QStringList legibilityFaults(const kit::print::Printer& job, const QString& pdf, const QStringList& data,
                             bool cells = true, const QStringList& flowing = {}, double leastPoints = 6);

}  // namespace testsupport
