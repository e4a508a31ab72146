// Message boxes: kinds, captions, default buttons, plain text, and the
// scripted user that answers them.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "kit/gui/controls.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "scripted_user.h"

using namespace Qt::StringLiterals;
using testsupport::Answer;
using testsupport::Box;
using testsupport::ScriptedUser;

namespace {

// One row of the kind table holds the expected icon and button texts, the button that is default,
// and what show returns when the scripted user takes that default.
struct KindCase {
  Box kind;
  QMessageBox::Icon icon;
  QStringList buttons;
  QString defaultButton;
  bool resultOfDefault;
};

// Calls the kit function for each kind. YesNo and NoYes return the question's answer, and the
// three notice kinds return false because their calls return nothing. Run reaches false too, since
// MsgRun needs an action and is tested on its own.
bool show(Box kind, const QString& text, const QString& caption) {
  switch (kind) {
    case Box::Stop: kit::gui::MsgStop(text, caption); return false;
    case Box::Info: kit::gui::MsgInfo(text, caption); return false;
    case Box::Alert: kit::gui::MsgAlert(text, caption); return false;
    case Box::YesNo: return kit::gui::MsgYesNo(text, caption);
    case Box::NoYes: return kit::gui::MsgNoYes(text, caption);
    case Box::Run: break;
  }
  return false;
}

// YesNo and NoYes differ only in their default button. Answering Answer::Default therefore gives
// true for YesNo ("Sí") and false for NoYes ("No").
TEST(Messages, EachKindHasItsIconButtonsAndDefault) {
  const std::vector<KindCase> cases = {
      {Box::Stop, QMessageBox::Critical, {u"Aceptar"_s}, u"Aceptar"_s, false},
      {Box::Info, QMessageBox::Information, {u"Aceptar"_s}, u"Aceptar"_s, false},
      {Box::Alert, QMessageBox::Warning, {u"Aceptar"_s}, u"Aceptar"_s, false},
      {Box::YesNo, QMessageBox::Question, {u"Sí"_s, u"No"_s}, u"Sí"_s, true},
      {Box::NoYes, QMessageBox::Question, {u"Sí"_s, u"No"_s}, u"No"_s, false},
  };
  for (const KindCase& c : cases) {
    // A new ScriptedUser for each kind makes boxes() hold only this kind's box, which the size
    // check of 1 relies on.
    ScriptedUser user;
    user.expectBox({.kind = c.kind, .text = u"Texto"_s, .caption = u"Intento 2"_s, .answer = Answer::Default});
    const bool result = show(c.kind, u"Texto"_s, u"Intento 2"_s);
    SCOPED_TRACE(kit::gui::boxKindName(c.kind).toStdString());
    ASSERT_EQ(user.boxes().size(), 1u);
    const auto& box = user.boxes().front();
    EXPECT_EQ(box.icon, int(c.icon));
    // Both lists are sorted before comparing, so only the set of buttons is checked, not their
    // order in the box.
    QStringList buttons = box.buttons;
    buttons.sort();
    QStringList want = c.buttons;
    want.sort();
    EXPECT_EQ(buttons, want);
    EXPECT_EQ(box.defaultButton, c.defaultButton);
    EXPECT_EQ(result, c.resultOfDefault);
  }
}

// The expectations are consumed in the order of the calls below. No on YesNo gives false, Yes on
// NoYes gives true, and Escape on YesNo gives false.
TEST(Messages, QuestionsReturnTheButtonPressed) {
  ScriptedUser user;
  user.expectBox({.kind = Box::YesNo, .answer = Answer::No});
  user.expectBox({.kind = Box::NoYes, .answer = Answer::Yes});
  user.expectBox({.kind = Box::YesNo, .answer = Answer::Escape});
  EXPECT_FALSE(kit::gui::MsgYesNo(u"Realmente desea salir del Sistema?"_s));
  EXPECT_TRUE(kit::gui::MsgNoYes(u"¿Borra?"_s));
  // Escape on a question is "No", never "Sí".
  EXPECT_FALSE(kit::gui::MsgYesNo(u"Está seguro de salir del Sistema?"_s));
}

// The box shows plain text, so the tags stay visible. CR LF becomes one LF in shownText, while
// text keeps the caller's string as given.
TEST(Messages, TextIsPlainAndCrLfBreaksLines) {
  ScriptedUser user;
  user.expectBox({.kind = Box::Stop});
  kit::gui::MsgStop(u"<b>Clave Errónea!</b>\r\nVerifique la Clave de Acceso ingresada."_s);
  ASSERT_EQ(user.boxes().size(), 1u);
  const auto& box = user.boxes().front();
  EXPECT_TRUE(box.plainText);
  EXPECT_EQ(box.shownText, u"<b>Clave Errónea!</b>\nVerifique la Clave de Acceso ingresada."_s);
  EXPECT_EQ(box.caption, u"Atención"_s);  // the default caption
  EXPECT_EQ(box.text, u"<b>Clave Errónea!</b>\r\nVerifique la Clave de Acceso ingresada."_s);
}

// The action runs once, inside MsgRun, and already finds the box recorded, so the box is up before
// the work starts.
TEST(Messages, RunBoxShowsWhileItsActionRuns) {
  ScriptedUser user;
  user.expectBox({.kind = Box::Run, .text = u"Enviando Correo Electrónico..."_s, .caption = u"Blanqueo"_s});
  bool shownDuringAction = false;
  int runs = 0;
  kit::gui::MsgRun(u"Enviando Correo Electrónico..."_s, u"Blanqueo"_s, [&] {
    ++runs;
    shownDuringAction = user.boxes().size() == 1;
  });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(shownDuringAction);
  EXPECT_EQ(user.boxes().front().shownText, u"Enviando Correo Electrónico..."_s);
}

// The scripted user must not let a test pass over a box it did not expect,
// nor over answers that the code never asked for.
TEST(Messages, ScriptedUserFailsLoudly) {
  // Each block must raise a nonfatal failure whose message contains the given words. The three
  // blocks cover an unexpected box, an expectation left unmet when the user goes out of scope, and
  // a box whose text differs.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedUser user;
        kit::gui::MsgInfo(u"Nadie lo espera"_s);
      },
      "unexpected info box");
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedUser user;
        user.expectBox({.kind = Box::Stop, .text = u"Nunca llega"_s});
      },
      "never came");
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedUser user;
        user.expectBox({.kind = Box::Stop, .text = u"Otro texto"_s});
        kit::gui::MsgStop(u"Este texto"_s);
      },
      "text of a box");
}

}  // namespace

namespace {

// The bands of rows with ink in a widget's picture, top to bottom: each its
// first and last row.
std::vector<std::pair<int, int>> inkBands(QWidget* w) {
  // The bottom-right pixel is taken as the background. A row holding any other colour counts as
  // ink, and consecutive ink rows form one band. For example, ink in rows 3–9 and 13–20 gives
  // {3,9} and {13,20}.
  const QImage image = w->grab().toImage();
  const QRgb ground = image.pixel(image.width() - 1, image.height() - 1);
  std::vector<std::pair<int, int>> bands;
  bool inBand = false;
  for (int y = 0; y < image.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < image.width() && !ink; ++x) ink = image.pixel(x, y) != ground;
    if (ink && !inBand) bands.push_back({y, y});
    if (ink) bands.back().second = y;
    inBand = ink;
  }
  return bands;
}

// Both ends count, so the band {3,9} is 7 rows high.
int height(const std::pair<int, int>& band) { return band.second - band.first + 1; }

// Capitals without accents over accented ones: when the lines are too close
// the accents join the line above, whose band of ink then grows.
const QString kTwoLines = u"NNNN\r\nÁÉÍÓ"_s;

// Lines of a multi-line label and of a message box hold the font's full
// height: an accented capital keeps clear of the line above.
TEST(Messages, LinesOfTextKeepClearOfEachOtherAtTahoma11) {
  const QFont font = kit::gui::font(u"Tahoma"_s, 11);
  const QFontMetrics fm(font);
  // Line spacing must cover the accented capitals' height above the baseline (the negative top)
  // plus the descent, so the second line's accents stay out of the first line's ink.
  EXPECT_GE(fm.lineSpacing(), -fm.tightBoundingRect(u"ÁÉÓ"_s).top() + fm.descent());
  EXPECT_EQ(fm.lineSpacing(), 13) << "the dialogs' character cell";

  auto bandsOfLabel = [&](const QString& text) {
    kit::gui::Label label;
    label.setFont(QApplication::font());
    label.setText(text);
    // The label is sized to its hint, so the grab holds the text and little else.
    label.resize(label.sizeHint());
    return inkBands(&label);
  };
  // The band of a single line of plain capitals is the reference. A taller first band in the
  // two-line text would mean the second line's accents merged into it.
  const auto capitals = bandsOfLabel(u"NNNN"_s);
  ASSERT_EQ(capitals.size(), 1u);
  const auto label = bandsOfLabel(kTwoLines);
  ASSERT_GE(label.size(), 2u);
  EXPECT_EQ(height(label[0]), height(capitals[0])) << "the accents of the second line stay off the first";

  ScriptedUser user;
  user.expectBox({.kind = Box::Stop, .text = kTwoLines});
  std::vector<std::pair<int, int>> box;
  // This runs from the event loop while MsgStop blocks. It finds the modal message box and grabs
  // its text label by Qt's object name. If none is found, box stays empty and the assert below
  // fails.
  QTimer::singleShot(0, [&] {
    auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (auto* text = shown ? shown->findChild<QLabel*>(u"qt_msgbox_label"_s) : nullptr) box = inkBands(text);
  });
  kit::gui::MsgStop(kTwoLines);
  user.verifyDone();
  ASSERT_GE(box.size(), 2u);
  EXPECT_EQ(height(box[0]), height(capitals[0]));
}

}  // namespace
