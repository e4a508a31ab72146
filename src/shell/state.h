#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

#include "kit/db/server.h"

class QWidget;

namespace shell {

// The application object: one instance for the whole run, held in OMAIN.
struct CMain {
  static std::unique_ptr<CMain> New();

  QWidget* oWnd = nullptr;                              // the main window
  std::array<std::unique_ptr<kit::db::Query>, 9> oQuery;  // slot 0 is the staff row of the teacher
  QStringList mOPCIONES;                                // 16 captions of tool-bar tips and menu messages
  qint64 mESPERADORT = 0;                               // ms on the monotonic clock: last passed check
  qint64 mESPERADORP = 0;                               // ms on the monotonic clock: last keep-alive ping
  QString mDOCU = QString(8, u' ');                     // document number of the teacher
  QString mPROFE = QString(30, u' ');                   // teacher's name
  QString mCLAVE;                                       // salted hash of the accepted password, never the password
  qlonglong mPUNTEROSEMAFORO = 0;                       // usage-log row of this run, 0 = none
};

// Program-wide variables. Created at start-up; tests call resetState().
struct State {
  std::unique_ptr<CMain> OMAIN;
  std::unique_ptr<kit::db::Server> OSERVER;  // the central connection (ended when closed)
  QDate FECHASIS = QDate::currentDate();     // working date
  QString MVERSION;                          // yy.mm.dd.0 of the program file's date
  QString CODI_COLEGIO;                      // school being worked on (no value until a feature sets it)
  int C_LECTIVO = 0;                         // its school year (0 = no value)
  bool CPZ = false;                          // grades by learning outcomes
  double NAP = 6;                            // pass mark
  QString programFolder;                     // folder of the program file, with its trailing separator
  QString programName;                       // the program file's name without its folder
  bool signedIn = false;                     // sign-in accepted the teacher (the inactivity check asks only then)
};

State& state();
void resetState();

// Shorthands used everywhere.
inline CMain& OMAIN() { return *state().OMAIN; }
inline kit::db::Server& OSERVER() { return *state().OSERVER; }
// The central connection is the teacher's: opened at start-up and not ended
// (by the keep-alive or at exit). Its session may be lost meanwhile: the
// next statement opens another first, so a feature reads and saves as
// usual and meets a failed statement when none opens.
inline bool connected() { return state().OSERVER && state().OSERVER->lets(kit::db::Server::Use::Send); }

// The file-name part of a path: the text after the last '\' or '/'.
QString GETONLYNAME(const QString& path);

// The version text of a program file: yy.mm.dd.0 of its modification date.
QString versionOf(const QDate& fileDate);

}  // namespace shell
