#include "kit/gui/help.h"

#include <QApplication>
#include <QKeyEvent>

#include "kit/gui/desktop.h"
#include "kit/gui/dialog.h"

namespace kit::gui {
namespace {

std::map<QString, int>& index() {
  static std::map<QString, int> topics;
  return topics;
}

// The help window's own name (desktop.cpp): F1 there has nothing to add.
bool isHelpWindow(const QWidget* window) { return window->objectName() == u"AYUDA"; }

class HelpKey : public QObject {
 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !object->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    const QWidget* window = static_cast<QWidget*>(object)->window();
    if (isHelpWindow(window)) return true;
    const int topic = screenTopic(window);
    if (topic < 0) return false;
    showHelp(topic);
    return true;
  }
};

}  // namespace

void setScreenTopics(std::map<QString, int> topics) { index() = std::move(topics); }

const std::map<QString, int>& screenTopics() { return index(); }

int screenTopic(const QWidget* window) {
  for (const QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
    if (const auto* dialog = qobject_cast<const Dialog*>(w); dialog && dialog->helpTopic() >= 0)
      return dialog->helpTopic();
    const auto it = index().find(w->objectName());
    if (it != index().end()) return it->second;
  }
  return -1;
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
