// The account saves, each statement failed and dropped in turn: nothing of
// the staff row changes and one message says so.
#include <gtest/gtest.h>

#include "fixture.h"
#include "save_faults.h"
#include "shell/session.h"
#include "shell/state.h"
#include "signin/account.h"

using namespace Qt::StringLiterals;

namespace signintest {
namespace {

class AccountFaults : public SignInTest {
 protected:
  // A staff row held as sign-in holds it, on the client's own connection
  // and error handler, so "one message" counts every box the user sees.
  testsupport::SaveCase saveCase(const std::string& name, const QVariant& password, const QVariantMap& more,
                                 std::function<bool()> save, quint64 rereads = 0) {
    return {name,
            [=, this] {
              db().reset();
              teacher(u"11111111"_s, u"NÚÑEZ, JOSÉ"_s, password, more);
              // A fresh connection each time, so every run says the same statements.
              shell::state().OSERVER = shell::CONNECTTO(db().params());
              ASSERT_TRUE(signin::readStaffRow(u"11111111"_s));
            },
            []() -> kit::db::Server& { return shell::OSERVER(); },
            save,
            [this] { return db().rows(u"SELECT * FROM personal ORDER BY sql_rowid"_s); },
            shell::saveFailedText(),
            u"Atención"_s,
            {},
            rereads};
  }
};

TEST_F(AccountFaults, EveryAccountSaveLeavesTheRowAsItWas) {
  using signin::SaveKind;
  const QVariantMap holder{{u"pregunta"_s, 5},
                           {u"respuesta"_s, hashed(u"Firulais"_s)},
                           {u"email"_s, u"jose@escuela.example"_s},
                           {u"fallas_respuesta"_s, 2},
                           {u"fallas_clave"_s, 1}};
  QVariantMap forgotten = holder;
  forgotten[u"fallas_olvido"_s] = 3;
  forgotten[u"clave_temporal"_s] = hashed(u"Temporal12"_s);
  const std::vector<testsupport::SaveCase> cases = {
      saveCase("account creation", QVariant(), {{u"email"_s, u"jose@escuela.example"_s}},
               [] { return signin::saveAccount(SaveKind::Create, u"Clave1"_s, 5, u"Firulais"_s, u"jose@escuela.example"_s); },
               1),
      saveCase("password change", hashed(u"Clave1"_s), holder,
               [] { return signin::saveAccount(SaveKind::Change, u"Nueva7"_s, 7, u"Panadería"_s, u"jose@escuela.example"_s); },
               1),
      saveCase("forgotten-password reset", hashed(u"Clave1"_s), forgotten,
               [] { return signin::saveAccount(SaveKind::Change, u"Nueva8"_s, 6, u"Milanesa"_s, u"jose@escuela.example"_s); },
               1),
      saveCase("temporary-password store", hashed(u"Clave1"_s), holder,
               [] {
                 return signin::storeTemporaryPassword(u"Temporal12"_s,
                                                       QDateTime::currentDateTime().addSecs(3600));
               }),
      saveCase("temporary-password removal", hashed(u"Clave1"_s), forgotten,
               [] { return signin::clearTemporaryPassword(); }),
  };
  for (const auto& c : cases) testsupport::everyStatementFailsAndDrops(c);
}

}  // namespace
}  // namespace signintest
