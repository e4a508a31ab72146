/*
 * Maps the preview's text numbers to their Spanish texts through one fixed table; previewTip takes
 * the same text and strips its mnemonic marks for tool tips.
 */
#include "printing/strings.h"

namespace printing {
namespace {

struct Text {
  int id;
  const char16_t* text;
};

constexpr Text kTexts[] = {
    {3, u"Vista previa de impresión"},
    {7, u"&Primera página"},
    {8, u"&Anterior"},
    {9, u"&Siguiente"},
    {10, u"Ú&ltima página"},
    {11, u"&Zoom"},
    {12, u"&Normal"},
    {13, u"&Dos páginas"},
    {14, u"&Una página"},
    {15, u"&Imprimir"},
    {16, u"&Salir"},
    {17, u"&Archivo"},
    {18, u"&Página"},
    {19, u"Página: "},
    {21, u"Ir a la primera página"},
    {22, u"Ir a la página anterior"},
    {23, u"Ir a la página siguiente"},
    {24, u"Ir a la última página"},
    {25, u"Ampliar la página"},
    {26, u"Volver al tamaño normal"},
    {27, u"Ver dos páginas juntas"},
    {28, u"Ver una sola página"},
    {29, u"Imprimir el documento"},
    {30, u"Cerrar la vista previa"},
    {32, u"Elegir la ampliación"},
};

}  // namespace

// A linear scan in table order; a number absent from the table, such as 20 or 31, falls through to
// an empty string.
QString previewString(int id) {
  for (const Text& t : kTexts) {
    if (t.id == id) return QString::fromUtf16(t.text);
  }
  return QString();
}

QString previewTip(int id) { return previewString(id).remove(u'&'); }

}  // namespace printing
