/*
 * Turns stored student codes into what the screens show and store: course labels, grade-row
 * courses, dotted document numbers, status texts from the three `cursado` characters, ages and
 * CUILs. Every function works on its arguments alone and reads padded copies of the codes, so a
 * short stored code reads as blanks.
 */
#include "students/values.h"

namespace students {

// Key "0102M0003M" gives year "01", division "02", shift "M" and modality "0003", and so "01º '02'
// M 0003".
QString CourseKey::label() const {
  return year() + u"º '" + division() + u"' " + shift() + u' ' + modality();
}

// A plan padded to 15 characters plus the key's characters 3 to 5 makes an 18-character `curso`.
QString gradeRowCourse(const PlanCode& plan, const CourseKey& course) {
  return plan.padded() + course.divisionAndShift();
}

// The 8-digit code split after characters 2 and 5: 12345678 gives "12.345.678".
QString DocumentNumber::dotted() const {
  const QString c = code();
  return c.left(2) + u'.' + c.mid(2, 3) + u'.' + c.mid(5);
}

// Kind 2 reads last year's outcome from position 2; any other kind reads this year's enrolment
// from position 1.
QString RETORBORA(const Cursado& cursado, int kind, const QDate& libre, int schoolYear) {
  if (kind == 2) {
    QString t;
    switch (cursado.at(2).unicode()) {
      case u' ': t = QStringLiteral("DESCONOCIDO"); break;
      case u'0': t = QStringLiteral("PROMOVIDO"); break;
      case u'1': t = QStringLiteral("REPITIÓ"); break;
      case u'2': t = QStringLiteral("ING.C/PASE"); break;
      case u'3': t = QStringLiteral("ING.C/PASE(REP)"); break;
      case u'4': t = QStringLiteral("FINAL.C.LECTIVO"); break;
      case u'5': t = QStringLiteral("EGRESÓ C/PASE"); break;
      case u'6': t = QStringLiteral("LIB.x FALTAS"); break;
      case u'7': t = QStringLiteral("LIB.x ABANDONO"); break;
      case u'8': t = QStringLiteral("LIB.x SANCIONES"); break;
      case u'9': t = QStringLiteral("FALLECIÓ"); break;
      case u'D': t = QStringLiteral("CLAUS.DOCENTE"); break;
      default: break;
    }
    // An unlisted character gives 15 blanks. `leftJustified` pads but does not cut, so a text is
    // never shorter than 15.
    return t.leftJustified(15, u' ');
  }
  QString t;
  switch (cursado.at(1).unicode()) {
    case u'0': {
      t = QStringLiteral("INSCRIP.");
      const QChar third = cursado.at(3);
      switch (third.unicode()) {
        case u' ': t += u"-CURSANDO"; break;
        case u'0': t += u"-EGR.C/PASE"; break;
        case u'1': t += u"-LIB.xFALT."; break;
        case u'2': t += u"-LIB.xABAN."; break;
        case u'3': t += u"-LIB.xSANC."; break;
        case u'4': t += u"-FALLECIÓ"; break;
        case u'D': t += u"-C.DOCENTE"; break;
        default: break;
      }
      // An enrolled student with situation '1' and a libre date of 15 June 2026 gives
      // "INSCRIP.-LIB.xFALT.-15-06-2026". A blank situation never takes a date.
      if (third != u' ' && libre.isValid()) t += u'-' + libre.toString(QStringLiteral("dd-MM-yyyy"));
      break;
    }
    // The school year is padded to 4 digits: "NO CURSA 2026".
    case u'1': t = u"NO CURSA " + QString::number(schoolYear).rightJustified(4, u'0'); break;
    case u'2': t = QStringLiteral("PREINSCRIPTO"); break;
    default: break;
  }
  return t.trimmed().leftJustified(28, u' ');
}

QString SACAEDAD(const QDate& birth, const QDate& reference) {
  if (!birth.isValid() || !reference.isValid()) return QStringLiteral("----");
  // The age starts one year short and gains it once the birthday is reached. Birth 10 June 2012
  // gives 13 on 9 June 2026 and 14 on 10 June.
  int age = reference.year() - birth.year() - 1;
  // (month, day) compared, so a 29 February birthday counts from 1 March.
  if (birth.month() < reference.month() || (birth.month() == reference.month() && birth.day() <= reference.day()))
    ++age;
  // A zero age shows the same "----" as a missing date.
  if (age == 0) return QStringLiteral("----");
  return u' ' + QString::number(age).rightJustified(2, u' ') + u' ';
}

int ageNumber(const QString& sacaedad) {
  const QString t = sacaedad.trimmed();
  return t == u"----" ? 0 : t.toInt();
}

QString CALCULACUIL(const QString& document, const QString& sex) {
  // The number is trimmed, left-padded with zeros and cut to its last 8 characters. A non-digit
  // counts as 0.
  const QString d = document.trimmed().rightJustified(8, u'0').right(8);
  const bool male = sex == u"M";
  QString prefix = male ? QStringLiteral("20") : QStringLiteral("27");
  static const int weights[8] = {3, 2, 7, 6, 5, 4, 3, 2};
  int sum = 5 * prefix.at(0).digitValue() + 4 * prefix.at(1).digitValue();
  for (int i = 0; i < 8; ++i) sum += weights[i] * qMax(0, d.at(i).digitValue());
  // "12345678" and "M": 5*2 + 4*0 = 10, and the weighted digits add 138, so the sum is 148. 148 %
  // 11 = 5 and the check digit is 11 - 5 = 6, which gives "20-12345678-6".
  const int r = sum % 11;
  QString check;
  if (r == 0) {
    check = QStringLiteral("0");
  } else if (r == 1) {
    // A remainder of 1 has no single check digit: the prefix becomes "23" and the digit is 9 for
    // "M", 4 for any other sex.
    prefix = QStringLiteral("23");
    check = male ? QStringLiteral("9") : QStringLiteral("4");
  } else {
    check = QString::number(11 - r);
  }
  return prefix + u'-' + d + u'-' + check;
}

}  // namespace students
