#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include "grading/context.h"
#include "grading/hundredths.h"

// The averages that grade-entry dialogs recompute as grades are typed, and
// the checks of typed grades. They work on the dialog's values list (slot n
// at index n - 1: numbers, scale positions, dates) and return which controls
// the dialog is to repaint, enable or disable; nothing here shows anything.
namespace grading {

using ValuesList = QVariantList;

Hundredths slotValue(const ValuesList& values, int slot);  // a number slot (blank is 0)
int slotPosition(const ValuesList& values, int slot);      // a scale-position slot
void setSlot(ValuesList& values, int slot, const QVariant& value);

struct ControlChanges {
  QList<int> repaint;  // slots whose controls show a new value
  QList<int> enable;
  QList<int> disable;
};

// Grading form D's scale: position 1 "--" to 12 "SN".
const QStringList& formDScale();

// Grading form R: slot 29 = the mean of the first passing attempt of every
// instance with an attempt (half points), slot 31 = the level's last day;
// 0 and no date when some instance has no passing attempt.
ControlChanges CALCULAPROMEDIO(const Context& ctx, ValuesList& values, const LevelRow& level);
// One instance of attempt slots (third 0 when it has only two).
void ACUMULA(const Context& ctx, const ValuesList& values, int first, int second, int third, Hundredths& sum,
             int& count, bool& allPassed);

// Grading form D, over the ten pairs of disciplinary and E.A.P. choices;
// an E.A.P. choice goes back to "--" when its disciplinary grade passes.
ControlChanges CALCULAPROMEDIO_A(const Context& ctx, ValuesList& values, const LevelRow& level,
                                 const QStringList& scale = formDScale());
// One pair; returns true when it put the E.A.P. slot back to position 1.
bool ACUMULA_A(const Context& ctx, const QStringList& scale, ValuesList& values, int disciplinary, int eap,
               Hundredths& sum, int& count, bool& allPassed);

// Live averages of the secondary numeric and module dialogs: mode 1 (period
// 3 of form T, slots 13-18 into 27), mode 2 (module, slots 1-9 into 10, half
// points), mode 5 (period 2, slots 7-12 into 26); the approval date (slot
// 24) opens when the average passes.
ControlChanges CALCUPRO(const Context& ctx, int mode, ValuesList& values);

// The check of a typed grade text: tertiary marks (two blanks, "A", "P",
// "N", 0 to 10), or with `tertiary` false the adults' letter marks (no
// number from 1 to 99 and no "0").
bool VALIDATO(const QString& text, bool tertiary = true);

// The picture and range of a numeric grade field: whole grades "99" from 0
// to 10, averages "99.99" from 0 to 10, form B bimester grades "9.9" from 0 to 5.
struct GradeField {
  int decimals;
  Hundredths maximum;
};
inline constexpr GradeField kWholeGradeField{0, Hundredths::whole(10)};
inline constexpr GradeField kAverageField{2, Hundredths::whole(10)};
inline constexpr GradeField kBimesterField{1, Hundredths::whole(5)};
// Whether a typed text is a number the field accepts; a blank field is 0.
bool isValidTypedGrade(QStringView text, const GradeField& field);

}  // namespace grading
