/*
 * Registers a factory for each secondary dialog kind in the shared registry. The three numeric
 * kinds share makeNumeros, which picks its variant again from the course's grading form, and both
 * 188 kinds share makeInstances. installDialogs calls this once, and a later registration of a
 * kind replaces the earlier one.
 */
#include "gradeentry/medio_188.h"
#include "gradeentry/medio_adultos.h"
#include "gradeentry/medio_common.h"
#include "gradeentry/medio_etapas.h"
#include "gradeentry/medio_letras.h"
#include "gradeentry/medio_modulos.h"
#include "gradeentry/medio_numeros.h"
#include "gradeentry/medio_valoracion.h"
#include "gradeentry/modicali.h"

namespace gradeentry::medio {

void registerDialogs() {
  registerDialog(DialogKind::ValoracionM, makeValoracionM);
  registerDialog(DialogKind::Etapas, makeEtapas);
  registerDialog(DialogKind::MedioNumeros, makeNumeros);
  registerDialog(DialogKind::MedioNumeros2, makeNumeros);
  registerDialog(DialogKind::MedioNumeros3, makeNumeros);
  registerDialog(DialogKind::R188, makeInstances);
  registerDialog(DialogKind::R188Adultos, makeInstances);
  registerDialog(DialogKind::MedioModulos, makeModulos);
  registerDialog(DialogKind::Cicladas, makeCicladas);
  registerDialog(DialogKind::MedioLetras, makeLetras);
  registerDialog(DialogKind::MedioAdultos, makeAdultos);
  registerDialog(DialogKind::MedioAdultos1, makeAdultosModulos);
}

}  // namespace gradeentry::medio
