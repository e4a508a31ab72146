#pragma once

#include <QChar>
#include <QString>

// Pictures of entry fields and shown values, as the screens write them:
// an optional function part ("@!", "@K", "@R", combined as "@K!") and a
// template after a blank:
//   9  a digit            #  a digit, blank or sign     A  a letter
//   N  a letter or digit  X  any character               !  any, in upper case
//   .  the decimal point of a number picture ("99.99")
// Any other template character is fixed and is typed over ("99-99999999-9");
// with "@R" it is shown but not part of the value ("@R ##.###.###").
namespace kit::gui {

class Picture {
 public:
  Picture() = default;
  explicit Picture(const QString& picture);

  const QString& source() const { return source_; }
  bool isEmpty() const { return source_.isEmpty(); }
  const QString& mask() const { return mask_; }
  int length() const { return int(mask_.size()); }
  bool upper() const { return upper_; }                  // "@!"
  bool clearOnFirstKey() const { return clearFirst_; }   // "@K"
  bool literalsShownOnly() const { return literalsShownOnly_; }  // "@R"
  // Only digit positions and at most one '.': the picture of a number.
  bool isNumeric() const { return numeric_; }
  int integerDigits() const { return intDigits_; }
  int decimals() const { return decimals_; }
  bool hasLiterals() const;
  bool isLiteral(int pos) const;

  // The character that position pos takes for a typed c (upper-cased where
  // the picture says so), or a null QChar when the position refuses it.
  QChar accept(int pos, QChar c) const;

  // The value shown through the picture (the TRANSFORM of a text).
  QString format(const QString& value) const;
  // A number right-aligned in the template's width with its decimals; a
  // number that does not fit shows as asterisks.
  QString format(double number) const;

 private:
  QString source_;
  QString mask_;
  bool upper_ = false;
  bool clearFirst_ = false;
  bool literalsShownOnly_ = false;
  bool numeric_ = false;
  int intDigits_ = 0;
  int decimals_ = 0;
};

inline QString transform(const QString& value, const QString& picture) {
  return Picture(picture).format(value);
}
inline QString transform(double value, const QString& picture) { return Picture(picture).format(value); }

}  // namespace kit::gui
