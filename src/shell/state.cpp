/*
 * Keeps one program-wide State, made on the first call to state() and reached through that
 * function. The new State gets a CMain whose option captions come from a fixed table, and it makes
 * date fields use the working date. resetState() replaces the State with a fresh one. Two text
 * helpers sit beside it: one for a path's file name and one for version numbers.
 */
#include "shell/state.h"

#include "kit/gui/text.h"

namespace shell {
namespace {

// The order of these 16 captions is the order of their indexes in mOPCIONES, so inserting or
// moving one shifts every later index.
const char16_t* const kOpciones[16] = {
    u"Comenzar a registrar las Calificaciones",
    u"Confeccionar y guardar Planificaciones anuales",
    u"Buscar actualizaciones",
    u"Ayuda",
    u"Acerca de Quelvar Aula...",
    u"Salir de la aplicación",
    u"Leer y Escribir novedades para el Establecimiento...",
    u"Confeccionar y guardar Programa anuales",
    u"Descargar Formularios para presentar en el Establecimiento",
    u"Consulta Base de Datos general de Docentes",
    u"Consulta eMails de Establecimientos Educativos",
    u"Consulta de Calificaciones de Ciclos Lectivos anteriores",
    u"Alta y modificación de Alumnos",
    u"Descarga de Recibos de Sueldos",
    u"Horario de Exámenes",
    u"Calificaciones de Exámenes",
};

// A pointer reached through a function, not a State object, so resetState() can delete it and
// clear it.
State*& instance() {
  static State* s = nullptr;
  return s;
}

}  // namespace

std::unique_ptr<CMain> CMain::New() {
  auto m = std::make_unique<CMain>();
  for (const char16_t* c : kOpciones) m->mOPCIONES << QString::fromUtf16(c);
  return m;
}

State& state() {
  State*& s = instance();
  if (!s) {
    s = new State;
    s->OMAIN = CMain::New();
    // Date fields complete a day and month typed without a year with it.
    kit::gui::setWorkingDate([] { return state().FECHASIS; });
  }
  return *s;
}

// state() is called at the end so a fresh State exists at once, and setWorkingDate is installed
// again on that new State.
void resetState() {
  delete instance();
  instance() = nullptr;
  state();
}

QString GETONLYNAME(const QString& path) {
  // Takes the later of the two separators, so "a\b/c" cuts at '/' and gives "c". When neither is
  // found, both searches give -1 and the whole path is returned.
  const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
  return cut < 0 ? path : path.mid(cut + 1);
}

// Two digits each, zero-padded; the year is taken mod 100, so year 2005 gives "05".
QString versionOf(const QDate& d) {
  return QStringLiteral("%1.%2.%3.0")
      .arg(d.year() % 100, 2, 10, QChar(u'0'))
      .arg(d.month(), 2, 10, QChar(u'0'))
      .arg(d.day(), 2, 10, QChar(u'0'));
}

}  // namespace shell
