/*
 * Checks help pages by loading a topic's HTML and laying it out in a QTextBrowser as the help
 * window does, then testing its length, a required word and its links. expectLinksLead and
 * expectHelpSection call each other: each matched link with a fragment must name an anchor that
 * sits on a heading block, which anchorBlock finds. helpShown waits for the visible top-level
 * window with the fixed object name and reads its browser. It then closes that window and waits
 * for it to go.
 */
#include "help_pages.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "kit/gui/resources.h"

namespace testsupport {
namespace {

// Returns an empty string when the file can't be opened, which callers treat as a missing page;
// the bytes are read as UTF-8.
QString pageHtml(const QString& path) {
  QFile page(path);
  if (!page.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(page.readAll());
}

// A block counts as a heading when its format carries a heading level above 0, as the h1 to h6
// tags give.
bool isHeading(const QTextBlock& block) { return block.blockFormat().headingLevel() > 0; }

// The block holding the anchor, in the document as the help window lays it out.
QTextBlock anchorBlock(const QTextDocument& document, const QString& name) {
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      if (it.fragment().charFormat().anchorNames().contains(name)) return b;
    }
    // An empty anchor at the start of a heading belongs to the block itself.
    if (b.charFormat().anchorNames().contains(name)) return b;
  }
  // An invalid block means the anchor is nowhere in the document.
  return {};
}

// Every link of the page leads to a page that exists, and to a section of it
// that exists.
void expectLinksLead(const QString& html) {
  // Only hrefs of the form "<digits>.html" with an optional lowercase fragment are checked; any
  // other href is not matched. For example, href="12.html#campos" checks topic 12 and then section
  // "campos".
  static const QRegularExpression link(QStringLiteral("href=\"(\\d+)\\.html(?:#([a-z]+))?\""));
  for (const auto& m : link.globalMatch(html)) {
    const int topic = m.captured(1).toInt();
    EXPECT_FALSE(kit::gui::helpTopicPath(topic).isEmpty()) << "a link to a missing topic " << topic;
    if (!m.captured(2).isEmpty()) expectHelpSection({topic, m.captured(2)});
  }
}

}  // namespace

void expectUsefulHelpPage(int topic) {
  SCOPED_TRACE(topic);
  const QString path = kit::gui::helpTopicPath(topic);
  ASSERT_FALSE(path.isEmpty()) << "no page for topic " << topic;
  const QString html = pageHtml(path);
  ASSERT_FALSE(html.isEmpty());
  QTextBrowser browser;
  browser.setHtml(html);
  const QString text = browser.toPlainText();
  EXPECT_GT(text.size(), 300) << "what the screen is for, its fields, buttons and keys";
  EXPECT_TRUE(text.contains(QStringLiteral("Teclas"))) << text.toStdString();
  expectLinksLead(html);
}

// Empty when the anchor is missing or sits on a block that is not a heading, so an anchor in body
// text fails expectHelpSection.
QString helpSectionHeading(int topic, const QString& section) {
  QTextBrowser browser;
  browser.setHtml(pageHtml(kit::gui::helpTopicPath(topic)));
  const QTextBlock block = anchorBlock(*browser.document(), section);
  return block.isValid() && isHeading(block) ? block.text() : QString();
}

void expectHelpSection(const kit::gui::HelpPlace& place) {
  SCOPED_TRACE(testing::Message() << place.topic << "#" << place.section.toStdString());
  ASSERT_FALSE(kit::gui::helpTopicPath(place.topic).isEmpty()) << "no page for the topic";
  // A place with no section needs only its page.
  if (place.section.isEmpty()) return;
  EXPECT_FALSE(helpSectionHeading(place.topic, place.section).isEmpty()) << "no such section, at a heading";
}

void expectUsefulHelpIndex() {
  const QString html = pageHtml(kit::gui::helpIndexPath());
  ASSERT_FALSE(html.isEmpty()) << "no index page";
  expectLinksLead(html);
  // Every page is in it.
  static const QRegularExpression page(QStringLiteral("^(\\d+)\\.html$"));
  for (const QString& name : QDir(QStringLiteral(":/help")).entryList(QDir::Files)) {
    const auto m = page.match(name);
    // Names outside the digits-only pattern, and topics numbered 900 or above, need not be linked
    // from the index.
    if (m.hasMatch() && m.captured(1).toInt() < 900) {
      EXPECT_TRUE(html.contains(u"href=\"" + name)) << "the index leaves out " << name.toStdString();
    }
  }
}

QWidget* shownHelpWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QStringLiteral("AYUDA") && w->isVisible()) return w;
  }
  return nullptr;
}

HelpShown helpShown(int ms) {
  QWidget* help = nullptr;
  // When no window appears within ms, this returns a default HelpShown whose fields are all empty.
  if (!QTest::qWaitFor([&] { return (help = shownHelpWindow()) != nullptr; }, ms)) return {};
  EXPECT_TRUE(QTest::qWaitForWindowExposed(help));
  QApplication::processEvents();
  auto* browser = help->findChild<QTextBrowser*>();
  HelpShown shown;
  shown.text = browser->toPlainText();
  shown.title = browser->documentTitle();
  shown.section = browser->source().fragment();
  // The heading at the top of the view: the first one within its top quarter.
  const int top = browser->verticalScrollBar()->value();
  const int quarter = browser->viewport()->height() / 4;
  QAbstractTextDocumentLayout* layout = browser->document()->documentLayout();
  for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next()) {
    const double at = layout->blockBoundingRect(b).top() - top;
    if (isHeading(b) && at >= -2 && at < quarter) {
      shown.heading = b.text();
      break;
    }
  }
  // Closing the window and waiting it out keeps a later helpShown from finding this same window.
  help->close();
  EXPECT_TRUE(QTest::qWaitFor([] { return shownHelpWindow() == nullptr; }, 1000)) << "the help window stays open";
  return shown;
}

QString helpPageShown(int ms) { return helpShown(ms).text; }

}  // namespace testsupport
