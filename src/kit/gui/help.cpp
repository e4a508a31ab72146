#include "kit/gui/help.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextFrame>
#include <QVBoxLayout>

#include "kit/gui/desktop.h"
#include "kit/gui/dialog.h"
#include "kit/gui/ending.h"
#include "kit/gui/resources.h"

namespace kit::gui {
namespace {

const char kScreenName[] = "helpScreen";

std::map<QString, HelpPlace>& index() {
  static std::map<QString, HelpPlace> topics;
  return topics;
}

// The help window: one, reused for every topic. Opened over a modal dialog
// it is that dialog's own window, which the dialog's modality does not block
// (a window of the program's own would take no input until the dialog
// closed); Escape closes it.
class HelpWindow : public Window {
 public:
  explicit HelpWindow(QWidget* owner) : Window(QString(), owner) {
    setObjectName(QStringLiteral("AYUDA"));
    setWindowTitle(QStringLiteral("Ayuda"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    back_ = new QPushButton(QStringLiteral("< &Atrás"), this);
    back_->setObjectName(QStringLiteral("back"));
    back_->setEnabled(false);
    back_->setAutoDefault(false);
    auto* contents = new QPushButton(QStringLiteral("Í&ndice"), this);
    contents->setObjectName(QStringLiteral("index"));
    contents->setAutoDefault(false);
    bar->addWidget(back_);
    bar->addWidget(contents);
    bar->addStretch(1);
    layout->addLayout(bar);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("browser"));
    browser_->setOpenExternalLinks(false);
    layout->addWidget(browser_);
    // Back goes over the pages this window showed, links followed and
    // topics opened alike; the keyboard stays on the page.
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QWidget::setEnabled);
    connect(back_, &QPushButton::clicked, browser_, [this] {
      browser_->backward();
      browser_->setFocus();
    });
    // Every section can come to the top of the view, the last ones too.
    connect(browser_, &QTextBrowser::sourceChanged, browser_, [this](const QUrl& url) {
      padEnd();
      if (!url.fragment().isEmpty()) browser_->scrollToAnchor(url.fragment());
    });
    connect(contents, &QPushButton::clicked, browser_, [this] {
      browser_->setSource(QUrl(QStringLiteral("qrc") + helpIndexPath()));
      browser_->setFocus();
    });
    resize(640, 480);
  }

  // The window the help was asked for from (see closeEvent()).
  void setAskedFrom(QWidget* window) { askedFrom_ = window; }

  void open(const HelpPlace& place) {
    const QString path = helpTopicPath(place.topic);
    if (path.isEmpty()) {
      browser_->setPlainText(missingTopicText(place.topic));
      return;
    }
    QUrl url(QStringLiteral("qrc") + path);
    if (!place.section.isEmpty()) url.setFragment(place.section);
    browser_->setSource(url);
    browser_->setFocus();
  }

 protected:
  void showEvent(QShowEvent* event) override {
    Window::showEvent(event);
    // Laid out now: the room a view high, and the section at the top.
    padEnd();
    const QString section = browser_->source().fragment();
    if (!section.isEmpty()) browser_->scrollToAnchor(section);
  }
  void resizeEvent(QResizeEvent* event) override {
    Window::resizeEvent(event);
    padEnd();
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      close();
      return;
    }
    Window::keyPressEvent(event);
  }

  // Closed while it has the keyboard, the help gives it back to the window
  // it was asked for from: without a window manager nothing else would, and
  // one would give it to the help's owner, which may be a screen hidden under
  // the print preview.
  void closeEvent(QCloseEvent* event) override {
    Window::closeEvent(event);
    if (!event->isAccepted() || !isActiveWindow() || !askedFrom_) return;
    QMetaObject::invokeMethod(
        askedFrom_.data(),
        [from = askedFrom_] {
          if (from && from->isVisible() && !ending()) raiseWindow(from);
        },
        Qt::QueuedConnection);
  }

 private:
  // Room after the page's end, a view high.
  void padEnd() {
    QTextFrame* root = browser_->document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    const int room = browser_->viewport()->height();
    if (int(format.bottomMargin()) == room) return;
    format.setBottomMargin(room);
    root->setFrameFormat(format);
  }

  QTextBrowser* browser_;
  QPushButton* back_;
  QPointer<QWidget> askedFrom_;
};

// The help window's own name: F1 there has nothing to add.
bool isHelpWindow(const QWidget* window) { return window->objectName() == u"AYUDA"; }

class HelpKey : public QObject {
 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !object->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    const QWidget* window = static_cast<QWidget*>(object)->window();
    if (isHelpWindow(window)) return true;
    const HelpPlace place = screenHelp(window);
    if (place.topic < 0) return false;
    showHelp(place);
    return true;
  }
};

}  // namespace

void setScreenTopics(std::map<QString, HelpPlace> topics) { index() = std::move(topics); }

const std::map<QString, HelpPlace>& screenTopics() { return index(); }

void setScreenName(QWidget& window, const QString& name) { window.setProperty(kScreenName, name); }

QString screenName(const QWidget& window) {
  const QString named = window.property(kScreenName).toString();
  return named.isEmpty() ? window.objectName() : named;
}

HelpPlace screenHelp(const QWidget* window) {
  for (const QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
    const auto it = index().find(screenName(*w));
    const bool indexed = it != index().end();
    if (const auto* dialog = qobject_cast<const Dialog*>(w); dialog && dialog->helpTopic() >= 0) {
      const int topic = dialog->helpTopic();
      return {topic, indexed && it->second.topic == topic ? it->second.section : QString()};
    }
    if (indexed) return it->second;
  }
  return {};
}

QString helpIndexPath() { return QStringLiteral(":/help/indice.html"); }

QString missingTopicText(int topic) {
  return QStringLiteral("No existe el tema de ayuda número ") + QString::number(topic) + u'.';
}

void showHelp(int topic) { showHelp(HelpPlace(topic)); }

void showHelp(const HelpPlace& place) {
  if (ending()) return;
  static QPointer<HelpWindow> window;
  QWidget* modal = QApplication::activeModalWidget();
  if (window && (window->parentWidget() != modal || !window->isVisible())) {
    // Another owner: a new window over the dialog that is open now. A closed
    // one is on its way out (it deletes itself): a new one takes its place.
    delete window.data();
  }
  if (!window) window = new HelpWindow(modal);
  if (QWidget* from = QApplication::activeWindow(); from && from != window) window->setAskedFrom(from);
  window->open(place);
  window->show();
  raiseWindow(window);
}

void showScreenHelp(const QWidget* window) {
  const HelpPlace place = screenHelp(window);
  if (place.topic >= 0) showHelp(place);
}

void installHelpKey() {
  static HelpKey* key = [] {
    auto* k = new HelpKey;
    k->setParent(qApp);
    qApp->installEventFilter(k);
    return k;
  }();
  (void)key;
}

}  // namespace kit::gui
