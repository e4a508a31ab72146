#include "shell/startup.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>

#include "kit/gui/application.h"
#include "kit/gui/clock.h"
#include "kit/gui/cursor.h"
#include "kit/gui/desktop.h"
#include "kit/gui/ending.h"
#include "kit/gui/messages.h"
#include "kit/gui/text.h"
#include "kit/os/instance.h"
#include "kit/os/network.h"
#include "shell/features.h"
#include "shell/help.h"
#include "shell/mainwindow.h"
#include "shell/product.h"
#include "shell/session.h"
#include "shell/state.h"

namespace shell {
namespace {

void endConnection() {
  if (state().OSERVER) state().OSERVER->end();
}

}  // namespace

QString noInternetText() {
  return QStringLiteral("Error de Conexión!\r\nNo funciona correctamente el acceso a Internet... Verifique!");
}

QWidget* FINDWND(const QString& text) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle().contains(text, Qt::CaseInsensitive)) return w;
  }
  return nullptr;
}

void SHOWAPPLICATION() {
  if (QWidget* w = FINDWND(QStringLiteral("Quelvar Aula..."))) kit::gui::raiseWindow(w);
}

bool closeUsageLog() {
  CMain& m = OMAIN();
  if (m.mPUNTEROSEMAFORO == 0 || !connected()) return false;
  QString time;
  CALCULADIAYHORA(&time);
  return OSERVER().update(QStringLiteral("semaforo_quelvar"),
                          {QStringLiteral("USO_DIA_H"), QStringLiteral("USO_HORA_H"), QStringLiteral("USANDO")},
                          {kit::gui::dateText(state().FECHASIS), time, QString()},
                          QStringLiteral("sql_rowid=") + CLIPVALUE2SQL(m.mPUNTEROSEMAFORO));
}

int MAIN(const QString& programPath) {
  // 1-2: the program folder and the program-wide state.
  const QFileInfo program(programPath);
  resetState();
  State& s = state();
  s.programFolder = program.absolutePath() + u'/';
  s.programName = program.fileName();
  s.MVERSION = versionOf(program.lastModified().date());
  s.FECHASIS = QDate::currentDate();
  kit::gui::restartProgram();

  // 3: dates as dd-mm-yyyy, the classic look. The client ends when its main
  // window closes, not when a box shown before it closes.
  kit::gui::setupLookAndFeel();
  registerHelpTopics();
  QApplication::setQuitOnLastWindowClosed(false);

  // 4: one copy per user session; a later one brings this one forward.
  kit::os::SingleInstance instance(s.programName);
  if (!instance.claim()) return 0;
  QObject::connect(&instance, &kit::os::SingleInstance::raiseRequested, [] { SHOWAPPLICATION(); });

  // 5-6: the application object (made with the state); Qt's own texts are
  // Spanish since step 3.

  // 7: internet access.
  const kit::db::ConnectParams central = connectParams(QStringLiteral("central"));
  if (!kit::os::internetReachable(central.socket.isEmpty() ? central.host : QStringLiteral("localhost"))) {
    kit::gui::MsgStop(noInternetText(), QStringLiteral("Atención"));
    return 0;
  }

  // 8: the central connection; the error handler has told why there is none.
  s.OSERVER = CONNECTTO(central);
  if (!s.OSERVER) return 0;

  // 9-12: helper files, product row, stale connections; the wait cursor
  // shows until sign-in has passed.
  kit::gui::showWaitCursor();
  bool waiting = true;
  auto restore = qScopeGuard([&waiting] {
    if (waiting) kit::gui::restoreCursor();
  });
  switch (startUpChecks(s.programFolder)) {
    case ProductOutcome::HandedOver: return 0;
    case ProductOutcome::End: endConnection(); return 0;
    case ProductOutcome::GoOn: break;
  }

  // 13: the inactivity and keep-alive clocks start now.
  s.OMAIN->mESPERADORT = s.OMAIN->mESPERADORP = kit::gui::now();

  // 15: the main window; its start-up action runs sign-in.
  QPointer<MainWindow> window = new MainWindow;
  s.OMAIN->oWnd = window;
  kit::gui::setMainWindow(window);
  bool closed = false;
  QEventLoop loop;
  QObject::connect(window, &MainWindow::closed, &loop, [&] {
    closed = true;
    loop.quit();
  });
  window->onStart([&] {
    TIRAPING(window);
    window->repaint();
    const bool signedIn = runFeature(QStringLiteral("ACCESO"));
    state().signedIn = signedIn;
    if (waiting) {
      kit::gui::restoreCursor();
      waiting = false;
    }
    if (!signedIn && window) window->close();
  });
  // Without a window manager "maximised" means nothing: the window takes
  // the screen's free area itself first.
  if (QScreen* screen = QGuiApplication::primaryScreen()) window->setGeometry(screen->availableGeometry());
  window->showMaximized();

  // 16: until the main window closes, whichever way.
  if (!closed) loop.exec();

  // Exit bookkeeping.
  delete window.data();
  s.OMAIN->oWnd = nullptr;
  kit::gui::setMainWindow(nullptr);
  s.OMAIN->oQuery[0].reset();
  closeUsageLog();
  endConnection();
  return 0;
}

}  // namespace shell
