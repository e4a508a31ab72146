#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "grading/hundredths.h"
#include "grading/live.h"

// The working lists of one grade-entry dialog: what the teacher has typed and
// chosen, handed to GRABATOR. Plain data, so a save can run without a dialog.
namespace gradesave {

struct WorkingLists {
  static constexpr int kValueSlots = 41;
  static constexpr int kChoices = 7;
  static constexpr int kSubGrades = 80;

  // Slot n at index n - 1: texts (QString), numbers (grading::Hundredths,
  // int or double), dates (QDate, invalid for none), ticks (bool) and, in the
  // dialogs whose fields are choices, 1-based positions in the scale (int).
  grading::ValuesList values = grading::ValuesList(kValueSlots);
  // Choice n at index n - 1: the 1-based position chosen in the scale or in
  // the code list; 0 when the dialog found no entry and none was chosen.
  QList<int> choices = QList<int>(kChoices, 0);
  QStringList scale;  // the allowed texts of the dialog's choice fields, position 1 first
  QStringList codes;  // the special-situation codes, position 1 first ("--", "SC", ...)
  // Moves the focus to the control of a slot (a refused value); may be empty.
  std::function<void(int slot)> focus;
  std::vector<grading::Hundredths> subGrades = std::vector<grading::Hundredths>(kSubGrades);  // form B
  // Level T: attendance position and condition position (1 "Cursa" ... 6 "Coloquio").
  std::array<int, 2> tertiary{0, 0};

  // The code list of the secondary dialogs: "--" and the fourteen codes.
  static QStringList specialCodes();

  QVariant slot(int n) const;
  QString text(int n) const;                // "" for an empty slot
  grading::Hundredths number(int n) const;  // 0 for an empty slot
  QDate date(int n) const;                  // invalid for none
  bool ticked(int n) const;
  int position(int n) const;  // a slot holding a scale position
  void setSlot(int n, const QVariant& value);

  int choice(int n) const;  // 0 when outside the list
  // The entry at a 1-based position; none for position 0 or past the end
  // (the element it would set keeps what it has).
  std::optional<QString> scaleAt(int position) const;
  std::optional<QString> codeAt(int position) const;
};

}  // namespace gradesave
