/*
 * Builds a dialog's widgets from its XML template resource, which is in Qt Designer's format. The
 * file is first read into a tree of Node values. loadTemplate then walks the top widget: it makes
 * a kit control for each widget element according to its class and applies that element's
 * properties, converting geometries from dialog units through the template's font when the
 * template asks for it. Unknown classes, layouts, unreadable files and malformed XML all end in
 * TemplateError. controlId, findControl and wrongControl address controls by object names of the
 * form "c<number>".
 */
#include "kit/gui/template.h"

#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QFontInfo>
#include <QMetaEnum>
#include <QRawFont>
#include <QtEndian>
#include <QXmlStreamReader>
#include <cmath>
#include <vector>

#include "kit/gui/controls.h"
#include "kit/gui/fonts.h"
#include "kit/gui/grid.h"
#include "kit/gui/resources.h"

namespace kit::gui {
namespace {

// Holds one XML element whole: its tag, its attributes, its character data joined together, and
// its child elements in document order.
struct Node {
  QString tag;
  QXmlStreamAttributes attributes;
  QString text;
  std::vector<Node> children;

  QString attr(const char16_t* name) const { return attributes.value(QString::fromUtf16(name)).toString(); }
  const Node* child(const char16_t* tag) const {
    const QString t = QString::fromUtf16(tag);
    for (const Node& c : children) {
      if (c.tag == t) return &c;
    }
    return nullptr;
  }
  QString childText(const char16_t* tag) const {
    const Node* c = child(tag);
    return c ? c->text : QString();
  }
};

// Stops at the end element that closes node, so each recursive call consumes exactly one element.
// For the document node it runs to the end of input or to the first error, which parseFile checks.
void readChildren(QXmlStreamReader& xml, Node& node) {
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      Node child;
      child.tag = xml.name().toString();
      child.attributes = xml.attributes();
      readChildren(xml, child);
      node.children.push_back(std::move(child));
    } else if (xml.isCharacters()) {
      node.text += xml.text();
    } else if (xml.isEndElement()) {
      return;
    }
  }
}

Node parseFile(const QString& name, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw TemplateError("cannot read the template " + name.toStdString());
  QXmlStreamReader xml(&file);
  Node document;
  readChildren(xml, document);
  if (xml.hasError()) {
    throw TemplateError("template " + name.toStdString() + ": " + xml.errorString().toStdString() +
                        " at line " + std::to_string(xml.lineNumber()));
  }
  // The tree must be a <ui> element holding a <widget>. That top widget is the dialog itself and
  // is returned by copy.
  const Node* ui = document.child(u"ui");
  const Node* top = ui ? ui->child(u"widget") : nullptr;
  if (!top) throw TemplateError("template " + name.toStdString() + " has no widget");
  return *top;
}

// Marking this [[noreturn]] lets create() end on this call without returning a value.
[[noreturn]] void unsupported(const QString& name, const QString& what) {
  throw TemplateError("template " + name.toStdString() + ": " + what.toStdString() + " is not supported");
}

QFont fontOf(const Node& f) {
  const QString family = f.childText(u"family");
  int pixels = f.childText(u"pixelsize").toInt();
  if (pixels <= 0) {
    // For example, 8 points give 8 × 96 / 72 ≈ 10.67, rounded to 11 pixels, the same as the
    // default used when neither size is given.
    const double points = f.childText(u"pointsize").toDouble();
    // Templates are drawn at 96 dots per inch, as the screens were.
    pixels = points > 0 ? int(std::lround(points * 96.0 / 72.0)) : 11;
  }
  // A weight of 75 or more counts as bold, just as an explicit <bold>true does.
  const bool bold = f.childText(u"bold") == u"true" || f.childText(u"weight").toInt() >= 75;
  return font(family.isEmpty() ? QStringLiteral("Tahoma") : family, pixels, bold,
              f.childText(u"underline") == u"true", f.childText(u"italic") == u"true");
}

QRect rectOf(const Node& r) {
  return QRect(r.childText(u"x").toInt(), r.childText(u"y").toInt(), r.childText(u"width").toInt(),
               r.childText(u"height").toInt());
}

// A property's value for QObject::setProperty.
QVariant variantOf(const Node& v) {
  const QString& t = v.tag;
  // Enums and sets stay as text, such as "Qt::AlignRight|Qt::AlignVCenter", for alignmentOf or
  // setProperty to interpret.
  if (t == u"string" || t == u"enum" || t == u"set" || t == u"cstring") return v.text;
  if (t == u"bool") return v.text == u"true";
  if (t == u"number") return v.text.toInt();
  if (t == u"double") return v.text.toDouble();
  if (t == u"rect") return rectOf(v);
  if (t == u"size") return QSize(v.childText(u"width").toInt(), v.childText(u"height").toInt());
  if (t == u"color") {
    return QColor(v.childText(u"red").toInt(), v.childText(u"green").toInt(), v.childText(u"blue").toInt());
  }
  if (t == u"font") return fontOf(v);
  // Any other value tag, such as an icon set, yields an invalid QVariant, which the last branch of
  // applyProperty skips.
  return {};
}

Qt::Alignment alignmentOf(const QString& text) {
  bool ok = false;
  const int value = QMetaEnum::fromType<Qt::Alignment>().keysToValue(text.toLatin1().constData(), &ok);
  // Text that the enum cannot parse falls back to left-aligned and vertically centred.
  return ok ? Qt::Alignment(value) : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Holds what every builder needs: the template name for error messages, whether geometries are in
// dialog units, and the font those units are measured with.
struct Context {
  QString name;
  bool dialogUnits = false;
  QFont unitFont;
};

QWidget* create(const QString& cls, const Node& node, QWidget* parent, const Context& ctx) {
  QString c = cls;
  // This lets a class written with its namespace, such as "kit::gui::Entry", match "Entry". The
  // error below still quotes the class name as written.
  c.remove(QStringLiteral("kit::gui::"));
  bool picture = false;
  for (const Node& p : node.children) {
    if (p.tag == u"property" && (p.attr(u"name") == u"bitmap" || p.attr(u"name") == u"icon")) picture = true;
  }
  // A label that carries a bitmap or icon property becomes an Image, so the bitmap and icon
  // branches of applyProperty find one.
  if (c == u"QLabel" || c == u"Label") return picture ? static_cast<QWidget*>(new Image(parent)) : new Label(parent);
  if (c == u"Image") return new Image(parent);
  if (c == u"QPushButton" || c == u"QToolButton" || c == u"QCommandLinkButton" || c == u"Button")
    return new Button(parent);
  if (c == u"QLineEdit" || c == u"Entry") return new Entry(parent);
  if (c == u"QDateEdit" || c == u"QDateTimeEdit" || c == u"DateField") return new DateField(parent);
  if (c == u"QPlainTextEdit" || c == u"QTextEdit" || c == u"QTextBrowser" || c == u"Memo") return new Memo(parent);
  if (c == u"QComboBox" || c == u"Combo") return new Combo(parent);
  if (c == u"QCheckBox" || c == u"CheckBox") return new CheckBox(parent);
  if (c == u"QRadioButton") return new QRadioButton(parent);
  if (c == u"QGroupBox") return new QGroupBox(parent);
  if (c == u"QFrame") return new QFrame(parent);
  if (c == u"QWidget") return new QWidget(parent);
  if (c == u"QTabWidget" || c == u"Folder") return new Folder(parent);
  // Every table, list and tree view in the template becomes the kit's Grid.
  if (c == u"QTableView" || c == u"QTableWidget" || c == u"QListView" || c == u"QListWidget" ||
      c == u"QTreeView" || c == u"QTreeWidget" || c == u"Grid")
    return new Grid(parent);
  unsupported(ctx.name, QStringLiteral("the class ") + cls);
}

QRect geometry(const Node& value, const Context& ctx) {
  const QRect r = rectOf(value);
  return ctx.dialogUnits ? dialogUnitsToPixels(r, ctx.unitFont) : r;
}

void applyProperty(QWidget* w, const Node& property, const Context& ctx) {
  if (property.children.empty()) return;
  const QString name = property.attr(u"name");
  const Node& v = property.children.front();
  const QVariant value = variantOf(v);
  const QString text = value.toString();

  if (name == u"geometry") {
    w->setGeometry(geometry(v, ctx));
  } else if (name == u"text") {
    if (auto* l = qobject_cast<Label*>(w)) {
      l->setText(text);
    } else if (auto* b = qobject_cast<Button*>(w)) {
      b->setCaption(text);
    } else if (auto* e = qobject_cast<Entry*>(w)) {
      e->setValue(text);
    } else if (auto* m = qobject_cast<Memo*>(w)) {
      m->setValue(text);
    } else if (auto* a = qobject_cast<QAbstractButton*>(w)) {
      a->setText(text);
    } else if (auto* q = qobject_cast<QLabel*>(w)) {
      q->setText(text);
    }
  } else if (name == u"plainText") {
    if (auto* m = qobject_cast<Memo*>(w)) m->setValue(text);
  } else if (name == u"title") {
    if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
  } else if (name == u"windowTitle") {
    w->setWindowTitle(text);
  } else if (name == u"toolTip") {
    w->setToolTip(text);
  } else if (name == u"font") {
    w->setFont(fontOf(v));
  } else if (name == u"alignment") {
    const Qt::Alignment a = alignmentOf(text);
    if (auto* l = qobject_cast<QLabel*>(w)) {
      l->setAlignment(a);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setAlignment(a);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      g->setAlignment(a);
    }
  } else if (name == u"picture") {
    if (auto* e = qobject_cast<Entry*>(w)) e->setPicture(text);
  } else if (name == u"numeric") {
    if (auto* e = qobject_cast<Entry*>(w)) e->setNumeric(value.toBool());
  } else if (name == u"password") {
    if (auto* e = qobject_cast<Entry*>(w)) e->setPassword(value.toBool());
  } else if (name == u"maxLength") {
    // Both casts are tried, so a widget of either kind gets the length.
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setMaxLength(value.toInt());
    if (auto* m = qobject_cast<Memo*>(w)) m->setMaxLength(value.toInt());
  } else if (name == u"bitmap") {
    if (auto* i = qobject_cast<Image*>(w)) i->setBitmap(text);
    if (auto* b = qobject_cast<Button*>(w)) b->setBitmap(text);
    // The name is also kept as a dynamic property on the widget, whatever kind of widget it is.
    w->setProperty("bitmap", text);
  } else if (name == u"icon" && v.tag == u"string") {
    if (auto* i = qobject_cast<Image*>(w)) i->setIcon(text);
    // icon() takes the icon from the icons folder or, failing that, from the bitmaps.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setIcon(icon(text));
  } else if (name == u"exit") {
    w->setProperty("exit", value.toBool());
  } else if (name == u"multiLine") {
    if (auto* b = qobject_cast<Button*>(w)) b->setMultiLine(value.toBool());
  } else if (name == u"hidden") {
    // A hidden value of false leaves the widget's visibility as it was.
    if (value.toBool()) w->setVisible(false);
  } else if (name == u"default") {
    if (auto* b = qobject_cast<QPushButton*>(w)) b->setDefault(value.toBool());
  } else if (name == u"autoDefault") {
    // Buttons never take Enter for themselves: Enter moves between fields.
  } else if (value.isValid()) {
    // Any other property is set by name, which reaches a Qt property or creates a dynamic one.
    w->setProperty(name.toLatin1().constData(), value);
  }
}

void buildChildren(const Node& node, QWidget* parent, const Context& ctx);

void buildWidget(const Node& node, QWidget* parent, const Context& ctx) {
  // create throws for an unknown class, so w is never null here.
  QWidget* w = create(node.attr(u"class"), node, parent, ctx);
  w->setObjectName(node.attr(u"name"));
  bool explicitIndex = false;
  // currentIndex is held back until the children and list items exist, so a combo's index is set
  // only after its items are added.
  for (const Node& p : node.children) {
    if (p.tag == u"property") {
      if (p.attr(u"name") == u"currentIndex") explicitIndex = true;
      if (p.attr(u"name") != u"currentIndex") applyProperty(w, p, ctx);
    }
  }
  // A tab widget's child widgets are its pages. Each page is a plain QWidget named after its
  // element, filled with that element's children, and titled from the element's "title" attribute.
  if (auto* folder = qobject_cast<Folder*>(w)) {
    for (const Node& page : node.children) {
      if (page.tag != u"widget") continue;
      auto* pw = new QWidget;
      pw->setObjectName(page.attr(u"name"));
      QString title;
      for (const Node& a : page.children) {
        if (a.tag == u"attribute" && a.attr(u"name") == u"title" && !a.children.empty())
          title = a.children.front().text;
      }
      buildChildren(page, pw, ctx);
      folder->addTab(pw, title);
    }
  } else {
    buildChildren(node, w, ctx);
  }
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // Items are added with signals blocked, so no change handlers run while the list fills.
    const QSignalBlocker block(combo);
    for (const Node& item : node.children) {
      if (item.tag != u"item") continue;
      const Node* p = item.child(u"property");
      // An item without a property still adds an empty entry, so positions stay aligned with the
      // template.
      combo->addItem(p && !p->children.empty() ? p->children.front().text : QString());
    }
    // A list from the template starts with nothing chosen unless it says so.
    if (!explicitIndex) combo->setCurrentIndex(-1);
  }
  // Applied last, so the index selects among the items just added.
  for (const Node& p : node.children) {
    if (p.tag == u"property" && p.attr(u"name") == u"currentIndex") applyProperty(w, p, ctx);
  }
}

void buildChildren(const Node& node, QWidget* parent, const Context& ctx) {
  // Property, item and attribute elements are handled in buildWidget. Here only child widgets are
  // built, and any layout stops the load.
  for (const Node& c : node.children) {
    if (c.tag == u"widget") {
      buildWidget(c, parent, ctx);
    } else if (c.tag == u"layout") {
      unsupported(ctx.name, QStringLiteral("a layout"));
    }
  }
}

}  // namespace

namespace {

// The character height Windows measures dialog units with: the font's
// Windows ascent plus descent at its size. FreeType reports the ascent of a
// face's embedded bitmaps instead (9 for Tahoma at 11 pixels where Windows
// has 11), which would squeeze every template.
int cellHeight(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  const QByteArray os2 = raw.fontTable("OS/2");
  const double em = raw.unitsPerEm();
  const double pixels = QFontInfo(font).pixelSize();
  // This path needs a valid raw font, an OS/2 table long enough for the two 16-bit fields at 74
  // and 76 (78 bytes), and positive sizes; otherwise the font metrics' height is used.
  if (raw.isValid() && os2.size() >= 78 && em > 0 && pixels > 0) {
    const int ascent = qFromBigEndian<quint16>(os2.constData() + 74);
    const int descent = qFromBigEndian<quint16>(os2.constData() + 76);
    // Each field is stored big-endian in font units. It is scaled by pixels per em and rounded on
    // its own before the two are added.
    return int(std::lround(ascent * pixels / em)) + int(std::lround(descent * pixels / em));
  }
  return QFontMetrics(font).height();
}

}  // namespace

QRect dialogUnitsToPixels(const QRect& units, const QFont& font) {
  const QFontMetrics fm(font);
  const int cx = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // cx / 26 is twice the average width of the 52 letters, and halving it rounds to the nearest
  // pixel: a width of 312 gives 312 / 26 = 12, then (12 + 1) / 2 = 6.
  const int baseX = (cx / 26 + 1) / 2;
  const int baseY = cellHeight(font);
  // MulDiv: rounded to the nearest pixel.
  auto mul = [](int v, int base, int div) { return int(std::lround(double(v) * base / div)); };
  // Four horizontal units make one base width and eight vertical units make one base height. With
  // bases 6 and 13, an x of 40 becomes 60 pixels and a height of 16 becomes 26.
  return QRect(mul(units.x(), baseX, 4), mul(units.y(), baseY, 8), mul(units.width(), baseX, 4),
               mul(units.height(), baseY, 8));
}

// Without a template, the dialog font is returned. With one, the whole file is parsed, so a
// malformed template throws here as well.
QFont templateFont(const QString& name) {
  const QString path = templatePath(name);
  if (path.isEmpty()) return dialogFont();
  const Node top = parseFile(name, path);
  for (const Node& p : top.children) {
    if (p.tag == u"property" && p.attr(u"name") == u"font" && !p.children.empty()) return fontOf(p.children.front());
  }
  return dialogFont();
}

void loadTemplate(const QString& name, QWidget* root) {
  const QString path = templatePath(name);
  if (path.isEmpty()) throw TemplateError("there is no dialog template " + name.toStdString());
  const Node top = parseFile(name, path);
  Context ctx;
  ctx.name = name;
  ctx.unitFont = dialogFont();
  bool ownFont = false;
  // A first pass reads dialogUnits and font before anything is measured, because the root's
  // geometry may come before them in the file.
  for (const Node& p : top.children) {
    if (p.tag != u"property" || p.children.empty()) continue;
    const QString pn = p.attr(u"name");
    if (pn == u"dialogUnits") ctx.dialogUnits = p.children.front().text == u"true";
    if (pn == u"font") {
      ctx.unitFont = fontOf(p.children.front());
      ownFont = true;
    }
  }
  // A template that names no font gets the dialog font, which is also the font ctx measures units
  // with in that case.
  root->setFont(ownFont ? ctx.unitFont : dialogFont());
  // An object name the root already has is kept.
  if (root->objectName().isEmpty()) root->setObjectName(name);
  for (const Node& p : top.children) {
    if (p.tag != u"property" || p.children.empty()) continue;
    const QString pn = p.attr(u"name");
    const Node& v = p.children.front();
    if (pn == u"geometry") {
      // Only the template's size is used; its position is never applied to the root.
      root->resize(geometry(v, ctx).size());
    } else if (pn == u"windowTitle") {
      root->setWindowTitle(v.text);
    } else if (pn == u"noCaption" && v.text == u"true") {
      root->setWindowFlag(Qt::FramelessWindowHint, true);
    } else if (pn == u"toolTip") {
      root->setToolTip(v.text);
    }
  }
  buildChildren(top, root, ctx);
}

int controlId(const QObject* control) {
  if (!control) return 0;
  const QString n = control->objectName();
  // "c12" gives 12, while a null control, "c", "x12" and "cab" all give 0.
  if (n.size() < 2 || n.at(0) != u'c') return 0;
  bool ok = false;
  const int id = n.mid(1).toInt(&ok);
  return ok ? id : 0;
}

QWidget* findControl(const QWidget* root, int id) {
  // A dialog opened over this one is its child window: its controls are not ours.
  QList<QWidget*> found = root->findChildren<QWidget*>(QStringLiteral("c") + QString::number(id));
  found.removeIf([root](const QWidget* w) {
    for (const QWidget* p = w; p && p != root; p = p->parentWidget())
      if (p->isWindow()) return true;
    return false;
  });
  // Two matches outside other windows throw rather than choosing one.
  if (found.size() > 1) {
    throw std::logic_error(QString(QStringLiteral("two controls c") + QString::number(id) +
                                   QStringLiteral(" in ") + root->objectName())
                               .toStdString());
  }
  return found.isEmpty() ? nullptr : found.front();
}

// Always throws, naming the class found under the id or stating that none was found.
void wrongControl(const QWidget* root, int id, const QWidget* found) {
  const QString what = found ? QStringLiteral(" is a ") + QString::fromLatin1(found->metaObject()->className())
                             : QStringLiteral(" is missing");
  throw std::logic_error(QString(QStringLiteral("control c") + QString::number(id) + what +
                                 QStringLiteral(" in ") + root->objectName())
                             .toStdString());
}

}  // namespace kit::gui
