/*
 * Stores a recorded page as a binary page file and draws it back through a QPainter. writePageFile
 * streams a header (magic, format version, page size, operation count) and then each operation's
 * fields in one fixed order. readPageFile reads them back in that same order and gives a null Page
 * at the first mismatch, so both loops and the PageFont stream operators must change together.
 * replay scales the page's dots into any target rectangle and builds each text's QFont with qfont.
 */
#include "kit/print/page.h"

#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPen>

namespace kit::print {
namespace {

constexpr quint32 kMagic = 0x51565047;  // "QVPG"
constexpr quint16 kVersion = 2;

// The six fields go in declaration order, and the two ints are written as qint32 so their width on
// disk is fixed at 32 bits.
QDataStream& operator<<(QDataStream& s, const PageFont& f) {
  return s << f.family << qint32(f.pixels) << f.bold << f.italic << f.underline << qint32(f.stretch);
}
QDataStream& operator>>(QDataStream& s, PageFont& f) {
  // These defaults remain when the stream fails partway; the caller checks the stream status
  // afterwards.
  qint32 pixels = 0, stretch = 100;
  s >> f.family >> pixels >> f.bold >> f.italic >> f.underline >> stretch;
  f.pixels = pixels;
  f.stretch = stretch;
  return s;
}

}  // namespace

QFont qfont(const PageFont& font) {
  QFont f(font.family);
  // A zero or negative height is raised to 1 dot.
  f.setPixelSize(std::max(1, font.pixels));
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  // 100 leaves the face's own width unchanged, so only other percentages are set.
  if (font.stretch != 100) f.setStretch(font.stretch);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferNoHinting);
  // No shaping: Latin text is drawn glyph by glyph from the character map, so
  // a face's ligatures ("fi", "ti") never replace letters and the PDF's text
  // keeps every character (a ligature glyph maps back to no letter).
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline | QFont::PreferNoShaping));
  return f;
}

bool writePageFile(const Page& page, const QString& path) {
  QFile file(path);
  // NewOnly makes the open fail when anything already exists at the path, so an existing page file
  // is never overwritten; the new file is then limited to its owner.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QDataStream s(&file);
  // The reader sets the same stream version; the two must match for QSize, QString, QColor and
  // QByteArray to decode alike.
  s.setVersion(QDataStream::Qt_6_0);
  s << kMagic << kVersion << page.size << quint32(page.ops.size());
  for (const PageOp& op : page.ops) {
    // The character positions are preceded by their count, which the reader uses to size the
    // vector.
    s << quint8(op.kind) << op.x << op.y << op.x2 << op.y2 << op.text << quint32(op.xs.size());
    for (double v : op.xs) s << v;
    s << op.font << op.colour << op.background << op.width << op.bytes;
  }
  // A stream error anywhere above leaves the status not Ok, so a short write reports false.
  return s.status() == QDataStream::Ok && file.flush();
}

Page readPageFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QDataStream s(&file);
  s.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0, count = 0;
  quint16 version = 0;
  Page page;
  s >> magic >> version;
  // A file of another format version is refused rather than read field by field.
  if (magic != kMagic || version != kVersion) return {};
  s >> page.size >> count;
  // Every failure returns a default Page, whose empty size makes isNull() true; the count is
  // bounded before reserve() sizes a vector from it.
  if (s.status() != QDataStream::Ok || count > 10000000) return {};
  page.ops.reserve(count);
  for (quint32 i = 0; i < count; ++i) {
    PageOp op;
    quint8 kind = 0;
    quint32 n = 0;
    s >> kind >> op.x >> op.y >> op.x2 >> op.y2 >> op.text >> n;
    // Kinds above Picture are rejected before the cast, so op.kind is always one of the four
    // kinds; n is bounded before it sizes xs.
    if (s.status() != QDataStream::Ok || kind > PageOp::Picture || n > 100000) return {};
    op.kind = PageOp::Kind(kind);
    op.xs.resize(n);
    for (double& v : op.xs) s >> v;
    s >> op.font >> op.colour >> op.background >> op.width >> op.bytes;
    if (s.status() != QDataStream::Ok) return {};
    page.ops.push_back(std::move(op));
  }
  return page;
}

void replay(const Page& page, QPainter& painter, const QRectF& target) {
  // An empty page size also keeps the scale factors below from dividing by zero.
  if (page.isNull() || target.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.translate(target.topLeft());
  // Maps page dots onto the target: a 4819 by 6874 dot page drawn into a 481.9 by 687.4 rectangle
  // is scaled by 0.1 both ways.
  painter.scale(target.width() / page.size.width(), target.height() / page.size.height());
  // Anything recorded beyond the page's area is cut off, intersected with whatever clip the
  // painter already has.
  painter.setClipRect(QRectF(0, 0, page.size.width(), page.size.height()), Qt::IntersectClip);
  for (const PageOp& op : page.ops) {
    switch (op.kind) {
      case PageOp::Text: {
        const QFont f = qfont(op.font);
        painter.setFont(f);
        if (op.background.isValid()) {
          const QFontMetricsF m(f);
          // The background box runs from the line's top (baseline less ascent) for the font's
          // height and the op's stored width.
          painter.fillRect(QRectF(op.x, op.y - m.ascent(), op.width, m.height()), op.background);
        }
        painter.setPen(op.colour);
        if (op.xs.empty()) {
          painter.drawText(QPointF(op.x, op.y), op.text);
        } else {
          // Characters past the end of xs are not drawn, and blanks are skipped since they leave
          // no ink.
          for (qsizetype i = 0; i < op.text.size() && i < qsizetype(op.xs.size()); ++i) {
            if (op.text.at(i) == u' ') continue;
            painter.drawText(QPointF(op.xs[i], op.y), QString(op.text.at(i)));
          }
        }
        break;
      }
      case PageOp::Line:
      case PageOp::Box: {
        QPen pen(op.colour);
        // A pen thinner than one page dot is widened to one; the width then scales with the page
        // like everything else.
        pen.setWidthF(std::max(1.0, op.width));
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (op.kind == PageOp::Line) {
          painter.drawLine(QPointF(op.x, op.y), QPointF(op.x2, op.y2));
        } else {
          painter.drawRect(QRectF(QPointF(op.x, op.y), QPointF(op.x2, op.y2)));
        }
        break;
      }
      case PageOp::Picture: {
        QImage image;
        // The picture is decoded again on each replay; bytes that do not decode draw nothing.
        if (image.loadFromData(op.bytes)) {
          painter.drawImage(QRectF(QPointF(op.x, op.y), QPointF(op.x2, op.y2)), image);
        }
        break;
      }
    }
  }
  // Restores the painter's transform, clip, pen, font and hints as they were before the call.
  painter.restore();
}

}  // namespace kit::print
