/*
 * Builds the program's main window from data tables. The menus and tool bar are filled from
 * systemMenu, helpMenu and toolBarEntries, whose status texts come from mOPCIONES by 1-based
 * position. Entries with a feature name go through runEntry, which runs CLICK before runFeature;
 * entries without one (leave, help) are handled here. The status bar holds a message, a clock
 * refreshed by a timer, and a contact link that opens a mail message. showEvent queues the onStart
 * action once, after the first show, and closeEvent emits closed when the close is accepted.
 */
#include "shell/mainwindow.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "kit/gui/controls.h"
#include "kit/gui/desktop.h"
#include "kit/gui/ending.h"
#include "kit/gui/fonts.h"
#include "kit/gui/help.h"
#include "kit/gui/messages.h"
#include "kit/gui/resources.h"
#include "kit/os/settings.h"
#include "shell/features.h"
#include "shell/inactivity.h"
#include "shell/state.h"

namespace shell {
namespace {

// The window's client area: the background colour and the picture.
class Background : public QWidget {
 public:
  // The colour is filled through the palette with autofill, so the picture drawn in paintEvent
  // lies over it.
  explicit Background(MainWindow* window) : QWidget(window), window_(window) {
    setObjectName(QStringLiteral("background"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(6, 63, 96));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    const QPixmap& picture = window_->background();
    if (picture.isNull()) return;
    QPainter painter(this);
    // backgroundPosition is in window coordinates, so mapFrom converts it into this widget's. The
    // picture is therefore placed against the whole window, tool bar and status bar included, not
    // against the client area.
    painter.drawPixmap(mapFrom(window_, window_->backgroundPosition()), picture);
  }

 private:
  MainWindow* window_;
};

// Converts the tables' 1-based positions into the list's 0-based index.
QString option(int position) { return OMAIN().mOPCIONES.value(position - 1); }

// Separator rows hold null pointers; they give a null QString here.
QString text(const char16_t* t) { return t ? QString::fromUtf16(t) : QString(); }

}  // namespace

// A null caption marks a separator. The fourth field names the feature that runEntry hands to
// runFeature, with the fifth as its argument. Entries that share REGISTRO differ only by that
// argument, 1 to 4.
const std::vector<MenuEntry>& systemMenu() {
  static const std::vector<MenuEntry> entries{
      {u"&Alta y modificación de Alumnos...", 13, u"MALUMNOS", u"ALUMNOS", 0},
      {u"&Comenzar a registrar calificaciones...", 1, u"MCOMENZAR", u"REGISTRO", 1},
      {u"&Comenzar a registrar ausentismo y sanciones...", 1, u"MASISTENCIA", u"REGISTRO", 2},
      {nullptr, 0, nullptr, nullptr, 0},
      {u"C&onfeccionar y guardar Planificaciones anual de la Asignatura...", 2, u"MPLANIFICA", u"REGISTRO", 3},
      {u"C&onfeccionar y guardar Programa anual de la Asignatura...", 8, u"MPROGRAMA", u"REGISTRO", 4},
      {nullptr, 0, nullptr, nullptr, 0},
      {u"Not&icias...", 7, u"MAVISO", u"CARGANOVEDADES", 0},
      {u"&Formularios...", 9, u"MFORMULARIO", u"FORMULARIOS", 0},
      {u"D&escargar e Imprimir los Recibos de Sueldo...", 14, u"MSUELDOS", u"SUELDOS", 0},
      {u"Cons&ulta Base general de Docentes...", 10, u"MBASEDOCENTE", u"BASEDOCENTES", 0},
      {u"Cons&ulta eMails de Establecimientos...", 11, u"MMAIL", u"CONSUEMAILS", 0},
      {u"Cons&ulta los Horarios de Exámenes en los Establecimientos...", 15, u"MHORARIO", u"CONSUHORARIOEXA", 1},
      {u"Registración de Calificaciones de los Exámenes...", 16, u"MHORARIO", u"ACTAS_EXAMEN", 0},
      {nullptr, 0, nullptr, nullptr, 0},
      {u"&Salir...", 6, u"MSALIDA", nullptr, 0},
  };
  return entries;
}

const std::vector<MenuEntry>& helpMenu() {
  static const std::vector<MenuEntry> entries{
      {u"&Ayuda...", 4, u"MAYUDA", nullptr, 0},
      {nullptr, 0, nullptr, nullptr, 0},
      {u"Acerca &de...", 5, u"MACERCA", u"ACERCA", 0},
  };
  return entries;
}

// The same features as the menu, keyed by picture name. The row with a null feature closes the
// window.
const std::vector<ToolEntry>& toolBarEntries() {
  static const std::vector<ToolEntry> entries{
      {u"I_ALUMNOS", 13, u"A/M de Alumnos", u"ALUMNOS", 0},
      {u"I_COMENZAR", 1, u"Calificaciones", u"REGISTRO", 1},
      {u"I_ASISTENCIA", 1, u"Asistencia/Sanciones", u"REGISTRO", 2},
      {nullptr, 0, nullptr, nullptr, 0},
      {u"I_PLANIFICA", 2, u"Planificaciones", u"REGISTRO", 3},
      {u"I_PROGRAMA", 8, u"Programas", u"REGISTRO", 4},
      {nullptr, 0, nullptr, nullptr, 0},
      {u"I_AVISO", 7, u"Noticias", u"CARGANOVEDADES", 0},
      {u"I_FORMULARIO", 9, u"Formularios", u"FORMULARIOS", 0},
      {u"I_SUELDOS", 14, u"Recibos Sueldo", u"SUELDOS", 0},
      {nullptr, 0, nullptr, nullptr, 0},
      {u"I_HORARIO", 15, u"H.Exámenes", u"CONSUHORARIOEXA", 1},
      {nullptr, 0, nullptr, nullptr, 0},
      {u"D_EXAMENES", 16, u"Exámenes", u"ACTAS_EXAMEN", 0},
      {nullptr, 0, nullptr, nullptr, 0},
      {u"I_ACERCADE", 5, u"Acerca de...", u"ACERCA", 0},
      {nullptr, 0, nullptr, nullptr, 0},
      {u"I_SALIR", 6, u"Salir del Sistema", nullptr, 0},
  };
  return entries;
}

QString mainWindowTitle() { return QStringLiteral("Quelvar Aula... (v.") + state().MVERSION + u')'; }

QString noMailProgramText(const QString& address) {
  return QStringLiteral("No hay un programa de correo electrónico para escribir a '") + address +
         QStringLiteral("' - Verifique...");
}

QString statusBarText() {
  return QStringLiteral("Sistema de Registro de Calificaciones (v.") + state().MVERSION + u')';
}

QString contactAddress() { return kit::os::setting(QStringLiteral("contact/address")).trimmed(); }

void mailContact() {
  const QString address = contactAddress();
  // The order matters. CLICK runs first, so a failed re-validation ends the program before any
  // mail program opens. An empty address skips both the mail and the message, and only a failed
  // open shows the stop message.
  if (CLICK() && !address.isEmpty() &&
      !kit::gui::openMail(address, QStringLiteral("Contacto con TOVARK"),
                          QStringLiteral("Escriba sus Dudas o Recomendaciones")))
    kit::gui::MsgStop(noMailProgramText(address));
}

MainWindow::MainWindow() {
  setObjectName(QStringLiteral("QUELVAR"));
  // With quit-on-close off, closing this window does not by itself make the application quit.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(mainWindowTitle());
  setWindowIcon(kit::gui::icon(QStringLiteral("TOVARK")));
  setFont(kit::gui::font(QStringLiteral("Tahoma"), 11));
  // BUILDMENU receives the window because its handlers capture it.
  setMenuBar(BUILDMENU(this));
  setCentralWidget(new Background(this));
  // A missing file leaves background_ null, and paintEvent then draws only the colour.
  background_.load(state().programFolder + QStringLiteral("TOVARK.JPG"));
  buildToolBar();
  buildStatusBar();
  // Escape works anywhere in the window, not only in the focused widget. It asks before closing
  // but runs no inactivity check.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &MainWindow::askToLeave);
}

MainWindow::~MainWindow() = default;

QMenuBar* BUILDMENU(MainWindow* window) {
  auto* bar = new QMenuBar(window);
  auto fill = [window](QMenu* menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& e : entries) {
      if (!e.caption) {
        menu->addSeparator();
        continue;
      }
      QAction* a = menu->addAction(kit::gui::icon(text(e.bitmap)), text(e.caption));
      a->setStatusTip(option(e.message));
      const QString caption = text(e.caption);
      // Actions are told apart first by feature, then by caption. Only "&Ayuda..." and "&Salir..."
      // have no feature, so any other featureless caption would land in the help branch.
      if (e.feature) {
        QObject::connect(a, &QAction::triggered, window,
                         [window, feature = e.feature, arg = e.argument] { window->runEntry(feature, arg); });
      } else if (caption == u"&Salir...") {
        QObject::connect(a, &QAction::triggered, window, [window] {
          // CLICK runs before the question, so a failed re-validation ends the program instead of
          // asking.
          if (CLICK() && kit::gui::MsgYesNo(QStringLiteral("Realmente desea salir del Sistema?"),
                                            QStringLiteral("Atención")))
            window->close();
        });
      } else {  // "&Ayuda..."
        // Topic 0, at the main window's section.
        QObject::connect(a, &QAction::triggered, window, [window] {
          if (CLICK()) kit::gui::showScreenHelp(window);
        });
      }
    }
  };
  fill(bar->addMenu(QStringLiteral("&Sistema")), systemMenu());
  fill(bar->addMenu(QStringLiteral("&?")), helpMenu());
  return bar;
}

void MainWindow::runEntry(const char16_t* feature, int argument) {
  if (CLICK()) runFeature(text(feature), argument);
}

void MainWindow::buildToolBar() {
  tools_ = addToolBar(QStringLiteral("Herramientas"));
  tools_->setObjectName(QStringLiteral("tools"));
  tools_->setMovable(false);
  tools_->setFloatable(false);
  tools_->setIconSize(QSize(32, 32));
  // Each button as wide as its caption needs.
  tools_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  const QColor magenta(255, 0, 255);
  for (const ToolEntry& e : toolBarEntries()) {
    if (!e.picture) {
      tools_->addSeparator();
      continue;
    }
    QAction* a = tools_->addAction(QIcon(kit::gui::bitmap(text(e.picture), magenta)), text(e.caption));
    // The names tool1, tool2 and so on count only real buttons, not separators, which matches
    // toolAction's n. For example, the first separator follows tool3 and the next button is tool4,
    // which gives twelve buttons in all.
    a->setObjectName(QStringLiteral("tool%1").arg(toolActions_.size() + 1));
    // The caption as written: a tool button would drop a trailing "...".
    a->setIconText(text(e.caption));
    a->setToolTip(option(e.tip));
    a->setStatusTip(option(e.tip));
    if (e.feature) {
      connect(a, &QAction::triggered, this, [this, feature = e.feature, arg = e.argument] { runEntry(feature, arg); });
    } else {
      // Unlike the menu's Salir, this button closes with neither CLICK nor a question.
      connect(a, &QAction::triggered, this, [this] { close(); });
    }
    toolActions_.push_back(a);
    // The height is set only when the tool bar has a widget for the action.
    if (auto* button = tools_->widgetForAction(a)) button->setMinimumHeight(50);
  }
}

QAction* MainWindow::toolAction(int n) const {
  // An n outside 1 to the button count gives nullptr; with twelve buttons, 0 and 13 both do.
  return n >= 1 && n <= int(toolActions_.size()) ? toolActions_[size_t(n - 1)] : nullptr;
}

QAction* MainWindow::menuAction(const QString& caption) const {
  // findChildren searches recursively, so the actions inside each menu are included. Matching is
  // by exact text, & marker included, and the first match found wins.
  for (QAction* a : menuBar()->findChildren<QAction*>()) {
    if (a->text() == caption) return a;
  }
  return nullptr;
}

void MainWindow::buildStatusBar() {
  QStatusBar* bar = statusBar();
  auto* message = new QLabel(statusBarText(), bar);
  message->setObjectName(QStringLiteral("message"));
  message->setAlignment(Qt::AlignCenter);
  // A stretch of 1 lets the message take whatever width the permanent widgets leave.
  bar->addWidget(message, 1);

  clock_ = new QLabel(bar);
  clock_->setObjectName(QStringLiteral("clock"));
  date_ = new QLabel(bar);
  date_->setObjectName(QStringLiteral("date"));
  auto* link = new kit::gui::Label(bar);
  link->setObjectName(QStringLiteral("contact"));
  // The fixed 120-pixel width, together with eliding, keeps a long address from widening the
  // status bar.
  link->setFixedWidth(120);
  link->setColor(QColor(0, 0, 255));
  link->setText(contactAddress());
  link->setElided(true);
  link->setToolTip(QStringLiteral("Envía Correo Electrónico a TOVARK"));
  link->onClick([] { mailContact(); });
  contact_ = link;
  bar->addPermanentWidget(clock_);
  bar->addPermanentWidget(date_);
  bar->addPermanentWidget(contact_);

  auto tick = [this] {
    const QDateTime now = QDateTime::currentDateTime();
    clock_->setText(now.toString(QStringLiteral("hh:mm:ss")));
    date_->setText(now.toString(QStringLiteral("dd-MM-yyyy")));
  };
  // Runs once now so the labels are filled before the first timeout.
  tick();
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, tick);
  // Ticking every 400 ms keeps the shown seconds at most 400 ms behind the real clock.
  timer->start(400);
}

QPoint MainWindow::backgroundPosition() const {
  // Centres the picture horizontally and places it 20 pixels above the vertical centre. For
  // example, a 1024x768 window with a 400x300 picture gives (312, 214).
  return QPoint((width() - background_.width()) / 2, height() / 2 - background_.height() / 2 - 20);
}

void MainWindow::askToLeave() {
  if (kit::gui::MsgYesNo(QStringLiteral("Está seguro de salir del Sistema?"), QStringLiteral("Atención"))) close();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // started_ lets this run only on the first show; later shows after a hide do nothing.
  if (started_) return;
  started_ = true;
  // The call is queued so start_ runs from the event loop after the show has been handled. By then
  // the window may be hidden or the program ending, which the checks inside cover.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (start_ && isVisible() && !kit::gui::ending()) start_();
      },
      Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // closed is emitted only when the event stays accepted after the base handling.
  if (event->isAccepted()) emit closed();
}

}  // namespace shell
