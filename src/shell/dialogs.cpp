/*
 * Shows the shell's small dialogs: a caption-less wait box painted by hand that stays up while a
 * caller's action runs, a notice dialog, and a sign-in error pop-up that closes itself through
 * TIEMPO. WAITERO turns the dialog gradient on before building its box, which reads the setting
 * once when built, and turns it off after the box is gone.
 */
#include "shell/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "kit/gui/dialog.h"
#include "kit/gui/ending.h"
#include "kit/gui/fonts.h"
#include "kit/gui/hook.h"
#include "kit/gui/resources.h"
#include "shell/inactivity.h"

namespace shell {
namespace {

// The box of WAITERO. It is painted by hand (bitmap and text at fixed
// places); the text also sits in a hidden label so that whoever inspects the
// box (a scripted user) reads it as it reads any box.
class WaitBox : public QDialog {
 public:
  WaitBox(const QString& text, const QString& bitmapName, QWidget* parent)
      : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), text_(text), gradient_(kit::gui::dialogGradient()) {
    setObjectName(QStringLiteral("WAITERO"));
    setModal(true);
    setFont(kit::gui::font(QStringLiteral("Tahoma"), 12));
    picture_ = kit::gui::bitmap(bitmapName);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("text"));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->hide();
    const QFontMetrics fm(font());
    // The size follows the text: one average character wider than its length and three lines high;
    // 20 characters at an average width of 7 pixels give 147 pixels.
    setFixedSize(int(text.size() + 1) * fm.averageCharWidth(), 3 * fm.height());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // gradient_ was read when the box was built, so a later DARKGRAD call does not repaint a box
    // already open.
    if (gradient_) {
      QLinearGradient g(0, 0, 0, height());
      g.setColorAt(0, QColor(199, 216, 237));
      g.setColorAt(1, QColor(237, 242, 248));
      p.fillRect(rect(), g);
    } else {
      p.fillRect(rect(), palette().window());
    }
    if (!picture_.isNull()) p.drawPixmap(15, 8, picture_);
    p.setFont(font());
    p.setPen(palette().windowText().color());
    const QFontMetrics fm(font());
    // The text area starts 50 pixels in, to the right of the picture at x 15; std::max keeps its
    // width from going negative on a box narrower than 50 pixels.
    p.drawText(QRect(50, 18, std::max(0, width() - 50), fm.height()), Qt::AlignHCenter | Qt::AlignTop, text_);
  }

 private:
  QString text_;
  QPixmap picture_;
  bool gradient_;
};

void centreOnScreen(QWidget* w) {
  // Falls back to the primary screen when the widget has none, and leaves the position as it is
  // when there is no screen at all.
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

}  // namespace

void DARKGRAD(bool on) { kit::gui::setDialogGradient(on); }

void WAITERO(const QString& text, const std::function<void(QWidget* box)>& action, const QString& bitmap) {
  // When kit::gui::ending() holds, the box is not shown and the action never runs.
  if (kit::gui::ending()) return;
  DARKGRAD(true);
  {
    WaitBox box(text, bitmap, kit::gui::topWindow());
    kit::gui::ModalScope scope(&box);
    centreOnScreen(&box);
    box.show();
    // Lets the box paint before the action runs on this thread; user input events are excluded so
    // no clicks are handled meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (kit::gui::UserHook* hook = kit::gui::userHook())
      hook->boxOpened(kit::gui::BoxEvent{kit::gui::BoxKind::Run, QString(), text, &box});
    if (action) action(&box);
    box.hide();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  DARKGRAD(false);
}

void MENSAJE(const QString& title, const QString& text) {
  kit::gui::Dialog dialog(QStringLiteral("MENSAJE"));
  auto* titleLabel = dialog.label(104);
  titleLabel->setFont(kit::gui::font(QStringLiteral("Monotype Corsiva"), 18, false, true));
  titleLabel->setColor(QColor(255, 0, 0));
  titleLabel->setText(title);
  auto* textLabel = dialog.label(101);
  textLabel->setFont(dialog.font());
  textLabel->setColor(QColor(0, 0, 128));
  textLabel->setWordWrap(true);
  textLabel->setText(text);
  dialog.onButton(102, [&dialog] { dialog.accept(); });
  dialog.exec();
}

ErrorLines mensaErrorLines(int kind) {
  switch (kind) {
    case 1:
      return {QStringLiteral("INFO"),
              {QStringLiteral("Atención:"), QStringLiteral("Clave Errónea!"),
               QStringLiteral("Verifique la Clave de Acceso ingresada.")}};
    case 2:
      return {QStringLiteral("ALERTA"),
              {QStringLiteral("Error:"), QStringLiteral("Acceso Denegado!"),
               QStringLiteral("Usted no es Usuario autorizado del Sistema.")}};
    default: return {};
  }
}

void MENSAERROR(int kind) {
  kit::gui::Dialog dialog(QStringLiteral("MEN_ERROR"));
  const ErrorLines lines = mensaErrorLines(kind);
  if (!lines.icon.isEmpty()) dialog.image(101)->setIcon(lines.icon);
  for (int i = 0; i < 3; ++i) dialog.label(102 + i)->setText(lines.lines[i]);
  dialog.onInit([&dialog] { TIEMPO(dialog, 3); });
  dialog.exec();
}

void TIEMPO(kit::gui::Dialog& dialog, int seconds) {
  // Seconds become milliseconds, so 3 gives 3000; CLICK runs when the time is up.
  dialog.closeAfter(seconds * 1000, [] { CLICK(); });
}

void ENVIARMAIL(const QString&, const QString&) {}

}  // namespace shell
