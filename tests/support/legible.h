#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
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

struct LegibleForm {
  QString pdf;
  // The rules of each page: a rule that crosses a word puts it outside its
  // cell. Empty for forms whose grid is text.
  std::vector<std::vector<PageRule>> rules;
  // The texts given to the form, each to be found word by word in the order
  // its words are written (the words of one text may have others between).
  QStringList data;
  double marginPt = 3 / 25.4 * 72;  // the unprintable margin on every side
};

// What makes the pages hard to read, one text per fault (none: legible):
// two words whose boxes overlap (beyond what accents and line spacing
// share), a word reaching past the printable area, a word crossed by a rule,
// a word of the data not found in order. A word that overlaps another, is
// crossed or reaches past the area does not count as found.
QStringList legibilityFaults(const LegibleForm& form);

// Writes the job as `pdf` and checks it with its own rules.
QStringList legibilityFaults(const kit::print::Printer& job, const QString& pdf, const QStringList& data,
                             bool cells = true);

}  // namespace testsupport
