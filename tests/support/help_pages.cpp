#include "help_pages.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include "kit/gui/resources.h"

namespace testsupport {

void expectUsefulHelpPage(int topic) {
  SCOPED_TRACE(topic);
  const QString path = kit::gui::helpTopicPath(topic);
  ASSERT_FALSE(path.isEmpty()) << "no page for topic " << topic;
  QFile page(path);
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  QTextBrowser browser;
  browser.setHtml(html);
  const QString text = browser.toPlainText();
  EXPECT_GT(text.size(), 300) << "what the screen is for, its fields, buttons and keys";
  EXPECT_TRUE(text.contains(QStringLiteral("Teclas"))) << text.toStdString();
  static const QRegularExpression link(QStringLiteral("href=\"(\\d+)\\.html\""));
  for (const auto& m : link.globalMatch(html)) {
    EXPECT_FALSE(kit::gui::helpTopicPath(m.captured(1).toInt()).isEmpty()) << "a link to a missing topic " << m.captured(1).toStdString();
  }
}

QWidget* shownHelpWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QStringLiteral("AYUDA") && w->isVisible()) return w;
  }
  return nullptr;
}

QString helpPageShown(int ms) {
  QWidget* help = nullptr;
  if (!QTest::qWaitFor([&] { return (help = shownHelpWindow()) != nullptr; }, ms)) return {};
  const QString text = help->findChild<QTextBrowser*>()->toPlainText();
  help->close();
  QTest::qWaitFor([] { return shownHelpWindow() == nullptr; }, 1000);
  return text;
}

}  // namespace testsupport
