/*
 * Opens the student file form, either adding a student or modifying one, and saves it.
 * `ALUMNOS_AM` builds a `FichaForm`, whose `read` fills its `FormData` through `readForm`; `run`
 * then builds the six-page dialog, copies the `Ficha` values into the controls, sets what starts
 * enabled, wires the handlers and shows it modally. The handlers keep `f_` in step with the
 * controls. `store` copies the controls back before a save, and `ALUMNOS_G` gets both `f_` and the
 * `stored_` snapshot taken after the reads. The school's catalogues are cached on the `Screen`, so
 * later forms skip that read, and every temporary file listed in `tempFiles_` is removed when the
 * form is destroyed.
 */
#include <QColor>
#include <QFile>
#include <QFont>
#include <QRadioButton>

#include "kit/db/server.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/messages.h"
#include "shell/inactivity.h"
#include "shell/state.h"
#include "students/dialogs.h"
#include "students/save.h"
#include "students/students.h"

namespace students {

namespace {

using kit::db::Record;
using kit::gui::Button;
using kit::gui::CheckBox;
using kit::gui::Combo;
using kit::gui::DateField;
using kit::gui::Entry;
using kit::gui::Label;

// Indexed by page number minus 1 when `build` adds the six pages.
const QStringList kPageTitles = {QStringLiteral("Datos Personales"),  QStringLiteral("Datos Filiatorios"),
                                 QStringLiteral("Datos Curriculares"), QStringLiteral("Otros datos"),
                                 QStringLiteral("Fotografía"),         QStringLiteral("Documentación Digitalizada")};


// Keeps list order, so combo position n shows entry n-1; with the empty entry first, position 1 is
// "nothing chosen".
template <class List>
QStringList labels(const List& list) {
  QStringList out;
  for (const auto& e : list) out << e.label;
  return out;
}

// Zero or a negative number shows as an empty field; when stored back, an empty field reads as 0
// through `toLongLong`.
QString numberText(qlonglong n) { return n > 0 ? QString::number(n) : QString(); }

// The ids of one relative's controls on page 2.
struct RelativeIds {
  // Ids run one after another from `base`: for the father's 101, the number is 102, the locality
  // combo is 106 and the occupation combo is 108.
  int base;  // document type; then number, name, birth, address, locality, workplace, occupation, e-mail
  int collect;
  int phone;
};
// Each block of nine ids starts right after the one before it: 101-109, 110-118 and 119-127.
constexpr RelativeIds kFather{101, 131, 4004}, kMother{110, 132, 4005}, kTutor{119, 133, 4006};

class FichaForm {
 public:
  // Without the school's catalogues, the form reads them with its own reads.
  FichaForm(int mode, bool attends, qlonglong rowId, const CourseLine& line, const Catalogues* catalogues)
      : mode_(mode), attends_(attends), rowId_(rowId), line_(line), catalogues_(catalogues), server_(shell::OSERVER()) {}
  // Removes the files from `readForm`, `readFiles` and `FOTOGRAFIA`, since all of them add to
  // `d_.tempFiles`.
  ~FichaForm() {
    for (const QString& f : d_.tempFiles) QFile::remove(f);
  }

  bool read();
  qlonglong run();
  const Catalogues& catalogues() const { return cat_; }

 private:
  template <class T>
  T* at(int page, int id) const {
    // Page numbers count from 1, so this can only be used once `build` has filled `pages_`.
    return kit::gui::control<T>(pages_[size_t(page - 1)], id);
  }
  // The footer's controls (frame 1001: their numbers repeat those of the pages).
  template <class T>
  T* foot(int id) const {
    return kit::gui::control<T>(dialog_->control(1001), id);
  }
  void build();
  void load();
  void store();
  void loadRelative(const Relative& r, const RelativeIds& ids, bool bareCities);
  void storeRelative(Relative& r, const RelativeIds& ids) const;
  void showLocality(int index, int postalId, int regionId);
  void initialState();
  void showCourses(bool refresh);
  void reloadSubjects();
  void wire();
  bool numberAccepted();
  bool fileNumberAccepted();
  void levelChosen();
  void courseChosen();
  void recomputeCuil();
  void enableFees();
  void save();
  void documents(QChar mode);
  void showFailure(const CheckFailure& failure);
  // Position 1 is the empty level entry, so only positions above it count as a chosen level.
  bool levelChosenNow() const { return f_.level > 1; }
  QString studentCode() const { return DocumentNumber(f_.document).code(); }
  CourseKey chosenCourse() const { return formCourse(d_, mode_); }

  int mode_;
  bool attends_;
  qlonglong rowId_;
  CourseLine line_;
  const Catalogues* catalogues_;
  kit::db::Server& server_;
  FormData d_;
  // These references alias parts of `d_`, so the helpers that get `d_` and the members below see
  // the same values; they are declared after `d_` so that it exists when they are bound.
  Record& level_ = d_.level;
  Record& student_ = d_.student;
  Catalogues& cat_ = d_.cat;
  Ficha& f_ = d_.ficha;
  CourseList& courses_ = d_.courses;
  PlanLists& plans_ = d_.plans;
  PlanData& planData_ = d_.planData;
  QStringList& tempFiles_ = d_.tempFiles;
  std::unique_ptr<kit::gui::Dialog> dialog_;
  std::vector<QWidget*> pages_;
  kit::gui::RadioGroup* sex_ = nullptr;
  kit::gui::RadioGroup* courseSet_ = nullptr;
  bool loading_ = false;
  Ficha stored_;  // the values as they were filled: what did not change is not sent again
  // Stays 0 unless a save succeeds; `run` returns it.
  qlonglong saved_ = 0;
};

// Sets the shared state's school and year to the course line's before reading; returns false when
// the form must not open.
bool FichaForm::read() {
  shell::State& st = shell::state();
  st.CODI_COLEGIO = line_.school;
  st.C_LECTIVO = line_.schoolYear;
  // With catalogues cached for the school, the overload that takes them is used and they are not
  // read again.
  const FormOpening opening = catalogues_ ? readForm(server_, mode_, attends_, rowId_, line_, st.FECHASIS, *catalogues_, d_)
                                          : readForm(server_, mode_, attends_, rowId_, line_, st.FECHASIS, d_);
  switch (opening) {
    case FormOpening::NoParameters:
      kit::gui::MsgStop(QStringLiteral("El establecimiento del curso no tiene sus parámetros registrados, "
                                       "no puede abrirse la Ficha del Alumno..."));
      return false;
    // No message is shown here for a missing student.
    case FormOpening::NoStudent: return false;
    case FormOpening::Opened: break;
  }
  if (mode_ == 2 && student_.value(QStringLiteral("preinscri")).toBool())
    kit::gui::MsgInfo(QStringLiteral("El alumno se encuentra en condición de Preinscripción para el próximo Ciclo Lectivo!"),
                      QStringLiteral("Información"));
  // This snapshot is what `save` compares against, so it has to be taken after all reads have
  // filled `f_`.
  stored_ = f_;
  return true;
}

// `loadCourses` always rebuilds `courses_` and the course slots of `f_`; with `refresh` false the
// caller has to put the new list into the combo itself.
void FichaForm::showCourses(bool refresh) {
  loadCourses(server_, line_, mode_, d_);
  if (!refresh) return;
  Combo* combo = at<Combo>(3, 112);
  // Navy text for the active course set (1), red for the inactive one.
  combo->setColors(f_.courseSet == 1 ? QColor(0, 0, 128) : QColor(255, 0, 0), QColor(255, 255, 255));
  combo->setItems(labels(courses_), f_.course);
  // When the chosen entry opens subjects, the alternatives box is enabled only if alternatives are
  // on; in all other cases its enabled state is left unchanged.
  const bool own = f_.course >= 1 && f_.course <= int(courses_.size()) && hasSubjects(courses_[size_t(f_.course - 1)]);
  at<CheckBox>(3, 115)->setChecked(f_.alternatives);
  if (own) at<CheckBox>(3, 115)->setEnabled(f_.alternatives);
}

void FichaForm::reloadSubjects() { loadSubjects(server_, line_, mode_, d_); }

void FichaForm::build() {
  dialog_ = std::make_unique<kit::gui::Dialog>(QStringLiteral("FICHALUMNO"));
  dialog_->setTitle((mode_ == 1 ? QStringLiteral("Alta") : QStringLiteral("Modificación")) + u" de Alumnos");
  kit::gui::Folder* folder = dialog_->folder(1000);
  // Pages are added in order, so `pages_[p-1]` is page p.
  for (int p = 1; p <= 6; ++p)
    pages_.push_back(folder->addPage(u"FICHALUMNO_" + QString::number(p), kPageTitles[p - 1]));
  sex_ = new kit::gui::RadioGroup(dialog_.get(), {at<QRadioButton>(1, 104), at<QRadioButton>(1, 105)});
  courseSet_ = new kit::gui::RadioGroup(dialog_.get(), {at<QRadioButton>(3, 113), at<QRadioButton>(3, 114)});
  const QFont courier = kit::gui::font(QStringLiteral("Courier New"), 11);
  at<Combo>(4, 113)->setFont(courier);
  at<Combo>(4, 115)->setFont(courier);
  at<CheckBox>(3, 110)->setColor(QColor(0, 0, 255));
  at<Label>(3, 123)->setColor(QColor(255, 0, 0));
  foot<Label>(100)->setColor(QColor(255, 0, 0));
  // The year is zero-padded to four digits, so a school year of 99 gives "0100".
  foot<Button>(102)->setCaption(u"Preinscribe Ciclo Lectivo " + QString::number(line_.schoolYear + 1).rightJustified(4, u'0'));
  foot<Button>(103)->setCaption(mode_ == 1 ? QStringLiteral("Grabar nuevo Alumno")
                                              : QStringLiteral("Grabar modificaciones del Alumno"));

  // The combos' entries.
  const QStringList types = labels(cat_.documentTypes);
  const QStringList places = labels(cat_.localities);
  QStringList cities;
  for (const Locality& l : cat_.localities) cities << l.ciudad;
  at<Combo>(1, 101)->setItems(types);
  at<Combo>(1, 111)->setItems(places);
  at<Combo>(1, 115)->setItems(places);
  for (const RelativeIds& ids : {kFather, kMother, kTutor}) {
    at<Combo>(2, ids.base)->setItems(types);
    // The mother's locality combo lists bare city names and the others list full labels; both
    // lists follow `cat_.localities` entry by entry, so the positions mean the same thing.
    at<Combo>(2, ids.base + 5)->setItems(ids.base == kMother.base ? cities : places);
    at<Combo>(2, ids.base + 7)->setItems(labels(cat_.occupations));
  }
  at<Combo>(3, 101)->setItems(labels(cat_.levels));
  at<Combo>(4, 103)->setItems(labels(cat_.bloodGroups));
  at<Combo>(4, 113)->setItems(labels(cat_.categories));
  at<Combo>(4, 115)->setItems(labels(cat_.collectors));
  at<Combo>(3, 112)->setItems(labels(courses_));
  at<Combo>(3, 112)->setColors(f_.courseSet == 1 ? QColor(0, 0, 128) : QColor(255, 0, 0), QColor(255, 255, 255));

  // Documents page.
  kit::gui::Grid* docs = at<kit::gui::Grid>(6, 104);
  // Rows outside the list give null, and the columns then show empty text.
  auto doc = [this](int r) -> const Document* {
    return r >= 0 && r < int(f_.documents.size()) ? &f_.documents[size_t(r)] : nullptr;
  };
  std::vector<kit::gui::Column> cols(4);
  cols[0].header = QStringLiteral("Documentación");
  cols[0].width = 220;
  cols[0].text = [doc](int r) { return doc(r) ? doc(r)->description : QString(); };
  cols[1].header = QStringLiteral("Archivo");
  cols[1].width = 400;
  cols[1].text = [doc](int r) { return doc(r) ? doc(r)->fileName : QString(); };
  // Both extra columns are hidden; column 3 carries the document's `rowId`, and column 2 has no
  // text.
  cols[2].hidden = cols[3].hidden = true;
  cols[3].text = [doc](int r) { return doc(r) ? QString::number(doc(r)->rowId) : QString(); };
  docs->setColumns(std::move(cols));
  docs->setTextColor(QColor(0, 0, 128));
  docs->setRowColors(QColor(255, 255, 255), QColor(255, 255, 255));
  docs->setSortable(true);
  docs->setRowCount(int(f_.documents.size()));
  at<kit::gui::Image>(5, 100)->setScaled(true);
}

// Positions 1 (empty) and 0 (code missing from the catalogue) both clear the two fields; position
// 3, for example, shows `localities[2]`'s postal code and region.
void FichaForm::showLocality(int index, int postalId, int regionId) {
  const bool found = index >= 2 && index <= int(cat_.localities.size());
  const Locality* l = found ? &cat_.localities[size_t(index - 1)] : nullptr;
  at<Entry>(1, postalId)->setValue(l ? l->postalCode() : QString());
  at<Entry>(1, regionId)->setValue(l ? l->region() : QString());
}

void FichaForm::loadRelative(const Relative& r, const RelativeIds& ids, bool) {
  at<Combo>(2, ids.base)->setPosition(r.documentType);
  at<Entry>(2, ids.base + 1)->setValue(numberText(r.document));
  at<Entry>(2, ids.base + 2)->setValue(r.name);
  at<DateField>(2, ids.base + 3)->setDate(r.birth);
  at<Entry>(2, ids.base + 4)->setValue(r.address);
  at<Combo>(2, ids.base + 5)->setPosition(r.locality);
  at<Entry>(2, ids.base + 6)->setValue(r.workplace);
  at<Combo>(2, ids.base + 7)->setPosition(r.occupation);
  at<Entry>(2, ids.base + 8)->setValue(r.email);
  at<CheckBox>(2, ids.collect)->setChecked(r.mayCollect);
  at<Entry>(2, ids.phone)->setValue(r.phone);
}

// Reverse of `loadRelative`; a number that is not numeric once trimmed reads as 0.
void FichaForm::storeRelative(Relative& r, const RelativeIds& ids) const {
  r.documentType = at<Combo>(2, ids.base)->position();
  r.document = at<Entry>(2, ids.base + 1)->value().trimmed().toLongLong();
  r.name = at<Entry>(2, ids.base + 2)->value();
  r.birth = at<DateField>(2, ids.base + 3)->date();
  r.address = at<Entry>(2, ids.base + 4)->value();
  r.locality = at<Combo>(2, ids.base + 5)->position();
  r.workplace = at<Entry>(2, ids.base + 6)->value();
  r.occupation = at<Combo>(2, ids.base + 7)->position();
  r.email = at<Entry>(2, ids.base + 8)->value();
  r.mayCollect = at<CheckBox>(2, ids.collect)->isChecked();
  r.phone = at<Entry>(2, ids.phone)->value();
}

void FichaForm::load() {
  loading_ = true;
  at<Combo>(1, 101)->setPosition(f_.documentType);
  at<Entry>(1, 103)->setValue(numberText(f_.document));
  sex_->setValue(f_.sex);
  at<Entry>(1, 119)->setValue(f_.cuil);
  at<Entry>(1, 106)->setValue(f_.surname);
  at<Entry>(1, 107)->setValue(f_.names);
  at<Entry>(1, 108)->setValue(f_.phone);
  at<DateField>(1, 109)->setDate(f_.birth);
  at<Entry>(1, 110)->setValue(f_.address);
  at<Combo>(1, 111)->setPosition(f_.locality);
  // The postal code and region fields are derived for display only and `store` never reads them
  // back.
  showLocality(f_.locality, 113, 114);
  at<Combo>(1, 115)->setPosition(f_.birthLocality);
  showLocality(f_.birthLocality, 117, 118);
  loadRelative(f_.father, kFather, false);
  loadRelative(f_.mother, kMother, true);
  loadRelative(f_.tutor, kTutor, false);
  at<Combo>(3, 101)->setPosition(f_.level);
  at<Entry>(3, 103)->setNumber(f_.fileNumber);
  at<Entry>(3, 104)->setValue(f_.enrolmentNumber);
  at<DateField>(3, 105)->setDate(f_.start);
  at<Entry>(3, 106)->setValue(f_.certificateType);
  at<Entry>(3, 107)->setValue(f_.issuedBy);
  at<DateField>(3, 108)->setDate(f_.issued);
  at<Entry>(3, 109)->setValue(f_.birthRecord);
  at<CheckBox>(3, 110)->setChecked(f_.attends);
  at<Label>(3, 111)->setText(f_.courseCaption);
  at<Combo>(3, 112)->setPosition(f_.course);
  courseSet_->setValue(f_.courseSet);
  at<CheckBox>(3, 115)->setChecked(f_.alternatives);
  at<CheckBox>(3, 116)->setChecked(f_.transfer);
  at<CheckBox>(3, 117)->setChecked(f_.repeater);
  at<Entry>(3, 118)->setValue(f_.remarks);
  at<Entry>(3, 124)->setValue(f_.email);
  at<Label>(3, 123)->setText(f_.status);
  at<CheckBox>(4, 101)->setChecked(f_.fitnessCertificate);
  at<CheckBox>(4, 102)->setChecked(f_.sportsRecord);
  at<Combo>(4, 103)->setPosition(f_.bloodGroup);
  at<Entry>(4, 105)->setValue(f_.healthInsurance);
  at<Entry>(4, 106)->setValue(f_.extra1);
  at<Entry>(4, 107)->setValue(f_.extra2);
  at<Entry>(4, 108)->setValue(f_.extra3);
  at<CheckBox>(4, 112)->setChecked(f_.member);
  at<CheckBox>(4, 109)->setChecked(f_.owesEnrolmentFee);
  at<Entry>(4, 111)->setNumber(f_.enrolmentFee);
  at<CheckBox>(4, 110)->setChecked(f_.paidEnrolmentFee);
  at<Combo>(4, 113)->setPosition(f_.category);
  at<Combo>(4, 115)->setPosition(f_.collector);
  at<CheckBox>(4, 117)->setChecked(f_.insured);
  at<DateField>(4, 118)->setDate(f_.insuredSince);
  // The grid is resized to the current number of documents, and its columns read straight from
  // `f_.documents`.
  showPhoto(at<kit::gui::Image>(5, 100), f_.photo);
  at<kit::gui::Grid>(6, 104)->refresh(int(f_.documents.size()));
  foot<Label>(100)->setText(f_.footer);
  loading_ = false;
}

// Reverse of `load`. Attendance, course set, course caption, status, photo, documents, vaccines,
// subjects and footer are not read from controls; they stay as filled or as the dialogs that
// receive them change them.
void FichaForm::store() {
  f_.documentType = at<Combo>(1, 101)->position();
  f_.document = at<Entry>(1, 103)->value().trimmed().toLongLong();
  f_.sex = sex_->value();
  f_.cuil = at<Entry>(1, 119)->value();
  f_.surname = at<Entry>(1, 106)->value();
  f_.names = at<Entry>(1, 107)->value();
  f_.phone = at<Entry>(1, 108)->value();
  f_.birth = at<DateField>(1, 109)->date();
  f_.address = at<Entry>(1, 110)->value();
  f_.locality = at<Combo>(1, 111)->position();
  f_.birthLocality = at<Combo>(1, 115)->position();
  storeRelative(f_.father, kFather);
  storeRelative(f_.mother, kMother);
  storeRelative(f_.tutor, kTutor);
  f_.level = at<Combo>(3, 101)->position();
  // `number()` is cut to an int.
  f_.fileNumber = int(at<Entry>(3, 103)->number());
  f_.enrolmentNumber = at<Entry>(3, 104)->value();
  f_.start = at<DateField>(3, 105)->date();
  f_.certificateType = at<Entry>(3, 106)->value();
  f_.issuedBy = at<Entry>(3, 107)->value();
  f_.issued = at<DateField>(3, 108)->date();
  f_.birthRecord = at<Entry>(3, 109)->value();
  f_.course = at<Combo>(3, 112)->position();
  f_.alternatives = at<CheckBox>(3, 115)->isChecked();
  f_.transfer = at<CheckBox>(3, 116)->isChecked();
  f_.repeater = at<CheckBox>(3, 117)->isChecked();
  f_.remarks = at<Entry>(3, 118)->value();
  f_.email = at<Entry>(3, 124)->value();
  f_.fitnessCertificate = at<CheckBox>(4, 101)->isChecked();
  f_.sportsRecord = at<CheckBox>(4, 102)->isChecked();
  f_.bloodGroup = at<Combo>(4, 103)->position();
  f_.healthInsurance = at<Entry>(4, 105)->value();
  f_.extra1 = at<Entry>(4, 106)->value();
  f_.extra2 = at<Entry>(4, 107)->value();
  f_.extra3 = at<Entry>(4, 108)->value();
  f_.member = at<CheckBox>(4, 112)->isChecked();
  f_.owesEnrolmentFee = at<CheckBox>(4, 109)->isChecked();
  f_.enrolmentFee = at<Entry>(4, 111)->number();
  f_.paidEnrolmentFee = at<CheckBox>(4, 110)->isChecked();
  f_.category = at<Combo>(4, 113)->position();
  f_.collector = at<Combo>(4, 115)->position();
  f_.insured = at<CheckBox>(4, 117)->isChecked();
  f_.insuredSince = at<DateField>(4, 118)->date();
}

// Membership enables the owes box, category and collector; the paid box and the amount also need
// owes to be ticked. For example, member on and owes off leaves 110 and 111 disabled.
void FichaForm::enableFees() {
  const bool member = at<CheckBox>(4, 112)->isChecked();
  const bool owes = member && at<CheckBox>(4, 109)->isChecked();
  at<CheckBox>(4, 109)->setEnabled(member);
  at<Label>(4, 121)->setEnabled(member);
  at<Combo>(4, 113)->setEnabled(member);
  at<Label>(4, 122)->setEnabled(member);
  at<Combo>(4, 115)->setEnabled(member);
  at<CheckBox>(4, 110)->setEnabled(owes);
  at<Label>(4, 120)->setEnabled(owes);
  at<Entry>(4, 111)->setEnabled(owes);
}

// Most conditional controls start disabled. The course combo and transfer box open only with a
// level chosen and either adding or `borra` equal to 1 (`borra` counts as 0 when adding).
void FichaForm::initialState() {
  const bool adding = mode_ == 1;
  const int borra = adding ? 0 : student_.value(QStringLiteral("borra")).toInt();
  foot<Button>(102)->setVisible(false);
  courseSet_->setVisible(false);
  at<Button>(3, 121)->setVisible(false);
  at<CheckBox>(3, 110)->setEnabled(false);
  at<CheckBox>(3, 115)->setEnabled(false);
  at<CheckBox>(3, 117)->setEnabled(false);
  for (int id : {109, 110}) at<CheckBox>(4, id)->setEnabled(false);
  for (int id : {120, 121, 122}) at<Label>(4, id)->setEnabled(false);
  at<Entry>(4, 111)->setEnabled(false);
  at<Combo>(4, 113)->setEnabled(false);
  at<Combo>(4, 115)->setEnabled(false);
  // Reads the checkbox that `load` has set, so `run` has to call `load` first.
  const bool insured = at<CheckBox>(4, 117)->isChecked();
  at<Label>(4, 123)->setEnabled(insured);
  at<DateField>(4, 118)->setEnabled(insured);
  const bool courseOpen = levelChosenNow() && (adding || borra == 1);
  at<Combo>(3, 112)->setEnabled(courseOpen);
  at<CheckBox>(3, 116)->setEnabled(courseOpen);
  at<Combo>(3, 101)->setEnabled(adding);
  at<Label>(3, 123)->setVisible(!adding);
  if (adding) {
    at<Button>(3, 120)->setEnabled(levelChosenNow());
    at<CheckBox>(4, 112)->setEnabled(true);
    at<Button>(3, 122)->setVisible(false);
  } else {
    // When modifying, this overrides the transfer box's setting from just above.
    at<CheckBox>(3, 116)->setEnabled(false);
    at<CheckBox>(4, 112)->setEnabled(false);
    if (borra == 1) at<Button>(3, 120)->setVisible(false);
    if (!f_.attends) at<Button>(3, 122)->setVisible(false);
    if (student_.value(QStringLiteral("preinscri")).toBool()) at<Button>(3, 122)->setEnabled(false);
  }
  // Modify and delete need a real document; a list holding only the blank entry counts as none.
  const bool noDocs = noDocuments(f_.documents);
  at<Button>(6, 102)->setEnabled(!noDocs);
  at<Button>(6, 103)->setEnabled(!noDocs);
}

// Uses the number as typed in the entry rather than `f_.document`; sex 1 gives "F" and anything
// else gives "M".
void FichaForm::recomputeCuil() {
  const qlonglong n = at<Entry>(1, 103)->value().trimmed().toLongLong();
  const QString sex = sex_->value() == 1 ? QStringLiteral("F") : QStringLiteral("M");
  at<Entry>(1, 119)->setValue(CALCULACUIL(DocumentNumber(n).code(), sex));
}

// Only adding checks the number. A refusal shows the duplicate text and returns false. An offered
// copy that is accepted fills the form from the other school's row.
bool FichaForm::numberAccepted() {
  if (mode_ != 1) return true;
  const qlonglong n = at<Entry>(1, 103)->value().trimmed().toLongLong();
  const NumberCheck check = checkNumber(server_, line_.school, n);
  const QString code = DocumentNumber(n).code();
  switch (check.outcome) {
    case NumberCheck::Outcome::Accept: return true;
    case NumberCheck::Outcome::Refuse:
      kit::gui::MsgStop(duplicateNumberText(code, check.name));
      return false;
    case NumberCheck::Outcome::OfferCopy: break;
  }
  if (!kit::gui::MsgYesNo(copyQuestionText(code, check.name))) return false;
  // `copyFrom` changes `f_` and `load` then repaints every control from it, so values typed but
  // not yet stored would be lost without this.
  store();
  const shell::State& st = shell::state();
  const QString otherSchool = check.found.value(QStringLiteral("colegio")).toString();
  // The vaccines are read from the other school's rows under this number's code.
  copyFrom(f_, cat_, check.found, readVaccines(server_, otherSchool, code), level_,
           FillContext{st.FECHASIS, line_.schoolYear, attends_});
  // With refresh off, the colours and alternatives box are left alone, and only the list and
  // position are put back into the combo.
  showCourses(false);
  at<Combo>(3, 112)->setItems(labels(courses_), f_.course);
  // The photo of the number and the documents kept at this school.
  for (const QString& file : tempFiles_) QFile::remove(file);
  tempFiles_.clear();
  const StudentFiles files = readFiles(server_, line_.school, code, tempFiles_);
  f_.photo = files.photo.path;
  f_.photoUnreadable = files.photo.unreadable;
  f_.documents = files.documents;
  // Keeps the snapshot equal to what was just read, so the save does not treat the photo or
  // documents as changed.
  stored_.photo = f_.photo;
  stored_.photoUnreadable = f_.photoUnreadable;
  stored_.documents = f_.documents;
  load();
  return true;
}

// Takes the level from the course line's key, not from the level combo; a modify passes the
// student's `sql_rowid` so the student's own row is left out.
bool FichaForm::fileNumberAccepted() {
  const int n = int(at<Entry>(3, 103)->number());
  const QString holder = fileNumberHolder(server_, line_.school, CourseKey(line_.key).level(), n, mode_,
                                          student_.value(QStringLiteral("sql_rowid")).toLongLong());
  if (holder.isEmpty()) return true;
  return kit::gui::MsgYesNo(fileNumberQuestion(holder), QStringLiteral("Información"));
}

void FichaForm::levelChosen() {
  f_.level = at<Combo>(3, 101)->position();
  if (!levelChosenNow()) return;
  // The next file number follows the level's last one, so a `legajo` of 57 offers 58.
  f_.fileNumber = level_.value(QStringLiteral("legajo")).toInt() + 1;
  at<Entry>(3, 103)->setNumber(f_.fileNumber);
  showCourses(true);
  f_.start = startWithin(shell::state().FECHASIS, level_);
  at<DateField>(3, 105)->setDate(f_.start);
  at<Combo>(3, 112)->setEnabled(true);
  at<CheckBox>(3, 116)->setEnabled(true);
}

void FichaForm::courseChosen() {
  f_.course = at<Combo>(3, 112)->position();
  // The empty entry (position 1) and positions outside the list change nothing more.
  if (f_.course < 2 || f_.course > int(courses_.size())) return;
  const CourseEntry& entry = courses_[size_t(f_.course - 1)];
  if (hasSubjects(entry)) {
    at<Button>(3, 120)->setEnabled(true);
    // For courses with subjects, alternatives are set from `BUSCALTERN` for the entry's plan, and
    // the box is enabled only when they are on.
    f_.alternatives = BUSCALTERN(server_, line_.school, entry.plan, true);
    at<CheckBox>(3, 115)->setChecked(f_.alternatives);
    at<CheckBox>(3, 115)->setEnabled(f_.alternatives);
  }
  // Subjects are reloaded for every real course, whether or not it opens subjects.
  reloadSubjects();
}

void FichaForm::wire() {
  Entry* number = at<Entry>(1, 103);
  // The number is accepted on leaving it, never by filling its last position.
  number->setAutoSkip(false);
  // The check runs when the field is left; a false result refuses the number.
  number->setCheck([this] { return numberAccepted(); });
  number->onLeft([this] { recomputeCuil(); });
  sex_->onChange([this] {
    // Without a typed number there is no CUIL to recompute.
    if (at<Entry>(1, 103)->value().trimmed().toLongLong() > 0) recomputeCuil();
  });
  at<Combo>(1, 111)->onChange([this] { showLocality(at<Combo>(1, 111)->position(), 113, 114); });
  at<Combo>(1, 115)->onChange([this] { showLocality(at<Combo>(1, 115)->position(), 117, 118); });
  at<Entry>(3, 103)->setCheck([this] { return fileNumberAccepted(); });
  at<Combo>(3, 101)->onChange([this] { levelChosen(); });
  at<Combo>(3, 112)->onChange([this] { courseChosen(); });
  // The repeater box is enabled only while the transfer box is ticked.
  at<CheckBox>(3, 116)->onChange([this] { at<CheckBox>(3, 117)->setEnabled(at<CheckBox>(3, 116)->isChecked()); });
  at<CheckBox>(3, 115)->onChange([this] { f_.alternatives = at<CheckBox>(3, 115)->isChecked(); });
  at<CheckBox>(4, 112)->onChange([this] { enableFees(); });
  at<CheckBox>(4, 109)->onChange([this] { enableFees(); });
  at<CheckBox>(4, 117)->onChange([this] {
    const bool on = at<CheckBox>(4, 117)->isChecked();
    at<Label>(4, 123)->setEnabled(on);
    at<DateField>(4, 118)->setEnabled(on);
  });
  at<Button>(3, 120)->onClick([this] {
    if (!shell::CLICK()) return;
    SubjectDialogInput in;
    // Pointers into `d_` let the subjects dialog change `f_.subjects` and the plan data in place.
    in.lists = &plans_;
    in.subjects = &f_.subjects;
    in.data = &planData_;
    in.context.mode = mode_;
    in.context.course = chosenCourse();
    in.context.attends = f_.attends;
    in.context.alternatives = f_.alternatives;
    RECARGAMATERIAS(in);
  });
  // Division change, vaccines, documents, photo and the save.
  at<Button>(3, 122)->onClick([this] {
    if (!shell::CLICK()) return;
    store();
    // A true result ends the handler without updating the form.
    if (CAMBIODIVISION(server_, f_, line_.school, chosenCourse().text, student_, level_, line_.key)) return;
    const QDate final = level_.value(QStringLiteral("final")).toDate();
    // Late means the working date is less than 90 days before the level's `final` date, or past
    // it; an invalid final date is never late.
    const bool late = final.isValid() && shell::state().FECHASIS > final.addDays(-90);
    at<Button>(3, 121)->setEnabled(late);
    foot<Button>(102)->setVisible(late && attends_);
    // Same rule for opening the course controls as in `initialState`.
    const bool open = levelChosenNow() && (mode_ == 1 || student_.value(QStringLiteral("borra")).toInt() == 1);
    at<Combo>(3, 112)->setEnabled(open);
    at<CheckBox>(3, 116)->setEnabled(open);
    at<Label>(3, 123)->setText(f_.status);
  });
  at<Button>(4, 104)->onClick([this] {
    if (shell::CLICK()) VACUNERO(f_.vaccines, cat_.vaccines);
  });
  // Each document button passes its mode letter to `documents`; choosing a grid row uses 'C'.
  const std::pair<int, QChar> documentModes[] = {{101, u'A'}, {102, u'B'}, {103, u'M'}};
  for (const auto& [id, mode] : documentModes)
    at<Button>(6, id)->onClick([this, mode] { documents(mode); });
  at<kit::gui::Grid>(6, 104)->onChoose([this](int) { documents(u'C'); });
  foot<Button>(101)->onClick([this] {
    if (!shell::CLICK()) return;
    // Any file written here goes into `tempFiles_`, so the destructor removes it.
    FOTOGRAFIA(f_.photo, QStringLiteral("Alumnos"), tempFiles_);
    showPhoto(at<kit::gui::Image>(5, 100), f_.photo);
  });
  foot<Button>(103)->onClick([this] { save(); });
  foot<Button>(104)->onClick([this] {
    if (shell::CLICK()) dialog_->reject();
  });
}

// The control of a slot that a failed check returns to.
struct SlotControl {
  int slot, page, id;
};
// Maps the slot of a failed check to the control that gets focus; slot 0 is handled apart in
// `showFailure`, focusing the subjects button.
constexpr SlotControl kSlotControls[] = {{1, 1, 101},  {3, 1, 103},  {5, 1, 106},  {6, 1, 107},  {8, 1, 109},
                                         {10, 1, 111}, {14, 1, 115}, {99, 1, 119}, {52, 3, 105}, {59, 3, 112},
                                         {75, 4, 111}, {76, 4, 112}, {77, 4, 113}, {79, 4, 115}};

// Page 0 means nothing to show. When modifying with `restore` set, the controls are repainted from
// `f_` before the page is turned.
void FichaForm::showFailure(const CheckFailure& failure) {
  if (failure.page == 0) return;
  if (failure.restore && mode_ == 2) load();
  dialog_->folder(1000)->setCurrentPage(failure.page);
  QWidget* target = nullptr;
  if (failure.slot == 0) target = at<Button>(3, 120);
  for (const SlotControl& s : kSlotControls)
    if (s.slot == failure.slot) target = kit::gui::control<QWidget>(pages_[size_t(s.page - 1)], s.id);
  if (target) target->setFocus();
}

// `DOCUMENTAL` edits `f_.documents` in place, and the grid is refreshed only when it reports a
// change; the buttons are rechecked either way.
void FichaForm::documents(QChar mode) {
  kit::gui::Grid* grid = at<kit::gui::Grid>(6, 104);
  if (DOCUMENTAL(mode, f_.documents, grid->current())) {
    grid->refresh(int(f_.documents.size()));
    grid->setFocus();
  }
  const bool none = noDocuments(f_.documents);
  at<Button>(6, 102)->setEnabled(!none);
  at<Button>(6, 103)->setEnabled(!none);
}

void FichaForm::save() {
  store();
  // Passes both the current values and the `stored_` snapshot, so unchanged values are not sent
  // again.
  const SaveResult r = ALUMNOS_G(server_, saveContext(d_, mode_, attends_), f_, stored_);
  if (r.saved) {
    saved_ = r.rowId;
    if (r.numberKeptPhoto)
      kit::gui::MsgInfo(numberKeptPhotoText(DocumentNumber(f_.document).code()), QStringLiteral("Información"));
    dialog_->accept();
    return;
  }
  // On failure the dialog stays open with focus on the failed slot.
  showFailure(r.failure);
}

// The order matters: controls must exist before `load`, `initialState` reads what `load` set, and
// the handlers are wired last.
qlonglong FichaForm::run() {
  build();
  load();
  initialState();
  wire();
  dialog_->exec();
  return saved_;
}

}  // namespace

// Returns 0 when there is no current course line, no connection, the reads fail or nothing is
// saved; otherwise it returns the saved row's id.
qlonglong ALUMNOS_AM(int mode, bool attends, qlonglong rowId, Screen& screen) {
  const CourseLine* line = screen.currentCourse();
  if (!line || !shell::connected()) return 0;
  // The school's catalogues are read once while the screen is open, with the first form's reads.
  const auto cached = screen.catalogues.find(line->school);
  const bool known = cached != screen.catalogues.end();
  FichaForm form(mode, attends, rowId, *line, known ? &cached->second : nullptr);
  if (!form.read()) return 0;
  // Caches the catalogues only after a successful first read, so the next form for this school is
  // given them.
  if (!known) screen.catalogues.emplace(line->school, form.catalogues());
  return form.run();
}

}  // namespace students
