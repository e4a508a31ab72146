// What a PDF's pages draw, as a renderer reads them: the file's objects read
// from its cross-reference table, each page's content run through the text,
// path, picture and transformation operators; each glyph's outline taken
// from the font program the PDF embeds and placed by its text rendering
// matrix, each stroked straight segment with its pen's width, each picture's
// rectangle.
#include <zlib.h>

#include <QFile>
#include <QRawFont>
#include <QTransform>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "pdf_reader.h"

namespace testsupport {
namespace {

// --- The file's objects --------------------------------------------------

struct Object;
using Dict = std::map<QByteArray, Object>;
using Array = std::vector<Object>;
// Only the object number is kept; "n g R" drops the generation, and lookups go by number alone.
struct Ref {
  int number = 0;
};
struct Name {
  QByteArray text;
};
// A monostate stands for null and for anything missing or unreadable. Arrays and dictionaries sit
// behind shared_ptr, so copying an Object shares its contents.
struct Object {
  std::variant<std::monostate, bool, double, QByteArray /* string */, Name, std::shared_ptr<Array>,
               std::shared_ptr<Dict>, Ref>
      value;
  // Each accessor returns null when the variant holds a different kind, so callers test the
  // pointer instead of the kind.
  const double* number() const { return std::get_if<double>(&value); }
  const QByteArray* string() const { return std::get_if<QByteArray>(&value); }
  const Name* name() const { return std::get_if<Name>(&value); }
  const Array* array() const {
    const auto* a = std::get_if<std::shared_ptr<Array>>(&value);
    return a ? a->get() : nullptr;
  }
  const Dict* dict() const {
    const auto* d = std::get_if<std::shared_ptr<Dict>>(&value);
    return d ? d->get() : nullptr;
  }
  const Ref* ref() const { return std::get_if<Ref>(&value); }
};

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDelimiter(char c) { return QByteArrayView("()<>[]{}/%").contains(c); }

// Reads objects (and, in a content stream, operators) from bytes.
class Lexer {
 public:
  Lexer(const QByteArray& bytes, qsizetype at = 0) : b_(bytes), at_(at) {}
  qsizetype at() const { return at_; }
  void seek(qsizetype at) { at_ = at; }
  // Skips whitespace and comments first, so trailing blanks or a final comment still count as the
  // end.
  bool atEnd() {
    skip();
    return at_ >= b_.size();
  }
  void skip() {
    while (at_ < b_.size()) {
      if (isSpace(b_[at_])) {
        ++at_;
      } else if (b_[at_] == '%') {
        while (at_ < b_.size() && b_[at_] != '\n' && b_[at_] != '\r') ++at_;
      } else {
        break;
      }
    }
  }
  // A bare word (a keyword or an operator), or empty where an object starts.
  QByteArray word() {
    skip();
    const qsizetype from = at_;
    while (at_ < b_.size() && !isSpace(b_[at_]) && !isDelimiter(b_[at_])) ++at_;
    return b_.mid(from, at_ - from);
  }
  // Signs, dots, digits and the keywords true, false and null start objects; any other bare word
  // is treated as an operator.
  bool startsObject() {
    skip();
    if (at_ >= b_.size()) return false;
    const char c = b_[at_];
    return c == '/' || c == '(' || c == '<' || c == '[' || c == '+' || c == '-' || c == '.' ||
           (c >= '0' && c <= '9') || peekWord() == "true" || peekWord() == "false" || peekWord() == "null";
  }
  QByteArray peekWord() {
    const qsizetype keep = at_;
    const QByteArray w = word();
    at_ = keep;
    return w;
  }
  // One object; references "n g R" where `refs` allows them (not in content).
  Object object(bool refs = true) {
    skip();
    Object o;
    if (at_ >= b_.size()) return o;
    const char c = b_[at_];
    if (c == '/') {
      ++at_;
      const qsizetype from = at_;
      while (at_ < b_.size() && !isSpace(b_[at_]) && !isDelimiter(b_[at_])) ++at_;
      o.value = Name{unhex(b_.mid(from, at_ - from))};
    } else if (c == '(') {
      o.value = literal();
    } else if (c == '<' && at_ + 1 < b_.size() && b_[at_ + 1] == '<') {
      at_ += 2;
      auto d = std::make_shared<Dict>();
      for (;;) {
        skip();
        if (at_ + 1 < b_.size() && b_[at_] == '>' && b_[at_ + 1] == '>') {
          at_ += 2;
          break;
        }
        const Object key = object(refs);
        // A key that is not a name ends the dictionary early, keeping whatever entries were read
        // so far.
        if (!key.name()) break;
        (*d)[key.name()->text] = object(refs);
      }
      o.value = d;
    } else if (c == '<') {
      ++at_;
      QByteArray hex;
      while (at_ < b_.size() && b_[at_] != '>') {
        if (!isSpace(b_[at_])) hex += b_[at_];
        ++at_;
      }
      ++at_;
      // An odd count of hex digits is padded with a trailing zero, so "<ABC>" reads as the bytes
      // AB C0.
      if (hex.size() % 2) hex += '0';
      o.value = QByteArray::fromHex(hex);
    } else if (c == '[') {
      ++at_;
      auto a = std::make_shared<Array>();
      for (;;) {
        skip();
        if (at_ >= b_.size()) break;
        if (b_[at_] == ']') {
          ++at_;
          break;
        }
        a->push_back(object(refs));
      }
      o.value = a;
    } else {
      const QByteArray w = word();
      if (w == "true" || w == "false") {
        o.value = w == "true";
      } else if (w == "null" || w.isEmpty()) {
        // Skipping one byte here keeps callers that loop on object() from spinning on a ')', '{'
        // or similar byte forever.
        if (w.isEmpty()) ++at_;  // a stray delimiter
      } else {
        bool ok = false;
        const double n = w.toDouble(&ok);
        if (!ok) return o;
        o.value = n;
        if (refs) {
          // "n g R"
          const qsizetype keep = at_;
          const QByteArray g = word();
          bool gen = false;
          g.toInt(&gen);
          if (gen && word() == "R") {
            o.value = Ref{int(n)};
          } else {
            at_ = keep;
          }
        }
      }
    }
    return o;
  }

 private:
  // A name's #xx escapes.
  static QByteArray unhex(const QByteArray& n) {
    if (!n.contains('#')) return n;
    QByteArray out;
    for (qsizetype i = 0; i < n.size(); ++i) {
      // A '#' needs two characters after it to be decoded; a '#' nearer the end is kept as it is.
      if (n[i] == '#' && i + 2 < n.size()) {
        out += char(n.mid(i + 1, 2).toInt(nullptr, 16));
        i += 2;
      } else {
        out += n[i];
      }
    }
    return out;
  }
  QByteArray literal() {
    ++at_;  // (
    QByteArray out;
    // Parentheses count nesting, so balanced ones inside stay in the text: "(a(b)c)" reads as
    // "a(b)c".
    int depth = 1;
    while (at_ < b_.size()) {
      const char c = b_[at_++];
      if (c == '\\' && at_ < b_.size()) {
        const char e = b_[at_++];
        switch (e) {
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          // A backslash before a line end continues the line: the backslash and the CR, LF or CRLF
          // all vanish.
          case '\r':
            if (at_ < b_.size() && b_[at_] == '\n') ++at_;
            break;
          case '\n':
            break;
          default:
            // An octal escape takes up to three digits, "\053" giving byte 43, and values above
            // 255 wrap when narrowed to char.
            if (e >= '0' && e <= '7') {
              int v = e - '0';
              for (int k = 0; k < 2 && at_ < b_.size() && b_[at_] >= '0' && b_[at_] <= '7'; ++k)
                v = v * 8 + (b_[at_++] - '0');
              out += char(v);
            } else {
              out += e;
            }
        }
      } else if (c == '(') {
        ++depth;
        out += c;
      } else if (c == ')') {
        if (--depth == 0) break;
        out += c;
      } else {
        out += c;
      }
    }
    return out;
  }

  // Only a reference is held, so the bytes must outlive the lexer; each caller builds one on a
  // buffer that lives longer.
  const QByteArray& b_;
  qsizetype at_;
};

// Decompresses zlib-wrapped data. On an error or a truncated stream, it returns whatever was
// inflated before the stop.
QByteArray inflate(const QByteArray& data) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  QByteArray out;
  char buffer[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = uInt(data.size());
  int result = Z_OK;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
  } while (result == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
  inflateEnd(&z);
  return out;
}

// A PDF's objects by number, read where its cross-reference table puts them.
class Document {
 public:
  explicit Document(const QString& file) {
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) bytes_ = f.readAll();
    const qsizetype start = bytes_.lastIndexOf("startxref");
    if (start < 0) return;
    // 9 is the length of "startxref"; the word that follows is the byte offset of the newest
    // cross-reference table.
    Lexer l(bytes_, start + 9);
    qsizetype at = qsizetype(l.word().toLongLong());
    // Each table and its trailer, the newest first (an update's /Prev the older).
    for (int tables = 0; at > 0 && at < bytes_.size() && tables < 16; ++tables) {
      l.seek(at);
      // Only a classic "xref" table is read; any other keyword at the offset ends the walk,
      // keeping only the tables read so far.
      if (l.word() != "xref") return;
      for (;;) {
        const QByteArray first = l.peekWord();
        if (first == "trailer" || first.isEmpty()) break;
        const int from = l.word().toInt(), count = l.word().toInt();
        for (int k = 0; k < count; ++k) {
          const qsizetype offset = l.word().toLongLong();
          l.word();  // generation
          const QByteArray kind = l.word();
          // The newest table is read first, so its offset for a number wins over older updates.
          // Free ("f") entries are not recorded.
          if (kind == "n" && !offsets_.count(from + k)) offsets_[from + k] = offset;
        }
      }
      l.word();  // trailer
      const Object trailer = l.object();
      if (!trailer.dict()) return;
      // Index 0 is monostate, so only the first trailer read, the newest, is kept; older ones only
      // supply /Prev.
      if (trailer_.value.index() == 0) trailer_ = trailer;
      const Object* prev = find(trailer, "Prev");
      at = prev && prev->number() ? qsizetype(*prev->number()) : 0;
    }
  }

  const Object& trailer() const { return trailer_; }

  // An object, references followed.
  const Object& resolve(const Object& o) const {
    const Object* at = &o;
    // Up to 8 hops are followed. An unknown number resolves to a null Object, because object()
    // caches an empty entry for it.
    for (int hops = 0; at->ref() && hops < 8; ++hops) at = &object(at->ref()->number);
    return *at;
  }
  // A dictionary's entry, followed (null when missing).
  const Object* find(const Object& dictionary, const char* key) const {
    const Dict* d = resolve(dictionary).dict();
    if (!d) return nullptr;
    const auto it = d->find(QByteArray(key));
    return it == d->end() ? nullptr : &resolve(it->second);
  }
  // A stream's data, decoded, by its reference.
  QByteArray stream(const Object& reference) const {
    // Decoded streams are stored by object number, so only an indirect reference can find one.
    // Calling object() parses the object and fills streams_.
    if (!reference.ref()) return {};
    object(reference.ref()->number);
    const auto it = streams_.find(reference.ref()->number);
    return it == streams_.end() ? QByteArray() : it->second;
  }
  // The stream a dictionary's entry refers to.
  QByteArray stream(const Object& dictionary, const char* key) const {
    const Dict* d = resolve(dictionary).dict();
    // The default iterator is never compared or dereferenced, since the next line tests d first.
    const auto it = d ? d->find(QByteArray(key)) : Dict::const_iterator();
    return d && it != d->end() ? stream(it->second) : QByteArray();
  }

 private:
  // Objects are parsed on first request and cached, unknown numbers as null. References into
  // std::map stay valid when later entries are added, so returned references stay usable.
  const Object& object(int number) const {
    if (const auto it = objects_.find(number); it != objects_.end()) return it->second;
    Object& o = objects_[number];
    const auto at = offsets_.find(number);
    if (at == offsets_.end()) return o;
    Lexer l(bytes_, at->second);
    // Skips the "n g" in front of "obj"; neither value is checked against the number that was
    // asked for.
    l.word();
    l.word();
    if (l.word() != "obj") return o;
    o = l.object();
    if (o.dict() && l.peekWord() == "stream") {
      l.word();
      qsizetype from = l.at();
      // The line end after "stream" (CRLF or LF) is not part of the data.
      if (from < bytes_.size() && bytes_[from] == '\r') ++from;
      if (from < bytes_.size() && bytes_[from] == '\n') ++from;
      // find() may resolve an indirect /Length, which parses another object through this same
      // method. The reference o stays valid because map nodes don't move.
      const Object* length = find(o, "Length");
      const qsizetype n = length && length->number() ? qsizetype(*length->number()) : 0;
      QByteArray data = bytes_.mid(from, n);
      const Object* filter = find(o, "Filter");
      const Object* only =
          filter && filter->array() && filter->array()->size() == 1 ? &filter->array()->front() : filter;
      if (only && only->name() && only->name()->text == "FlateDecode") data = inflate(data);
      streams_[number] = data;
    }
    return o;
  }

  QByteArray bytes_;
  std::map<int, qsizetype> offsets_;
  Object trailer_;
  mutable std::map<int, Object> objects_;
  mutable std::map<int, QByteArray> streams_;
};

double numberOf(const Object* o, double otherwise = 0) { return o && o->number() ? *o->number() : otherwise; }

// --- Fonts -----------------------------------------------------------------

// A font of a page as its glyphs are drawn: codes of two bytes (Identity-H)
// naming glyphs of the embedded font program.
struct Face {
  // False for fonts that are not Type0 and for any font whose program Qt cannot load; only
  // measured glyphs get ink.
  bool measured = false;  // its glyphs' outlines are known
  int codeBytes = 2;
  std::map<uint, QString> unicode;  // ToUnicode
  std::map<uint, double> widths;    // per 1000 of the size
  double defaultWidth = 1000;
  std::map<uint, uint> glyphOf;  // CIDToGIDMap (empty: the code is the glyph)
  // Loaded at a pixel size equal to its units per em, so pathForGlyph returns outlines in font
  // units.
  QRawFont raw;                  // at a pixel size of its units per em
  double unitsPerEm = 1000;
  double ascent = 0, descent = 0;  // per 1000 of the size, from its descriptor
  std::map<uint, QPainterPath> outlines;
  // Caches one outline per code. A code missing from glyphOf is used directly as the glyph index.
  const QPainterPath& outline(uint code) {
    auto it = outlines.find(code);
    if (it != outlines.end()) return it->second;
    QPainterPath path;
    if (raw.isValid()) {
      const auto g = glyphOf.find(code);
      path = raw.pathForGlyph(g == glyphOf.end() ? code : g->second);
    }
    return outlines.emplace(code, path).first->second;
  }
  double width(uint code) const {
    const auto it = widths.find(code);
    return it == widths.end() ? defaultWidth : it->second;
  }
};

// A ToUnicode map's single codes and ranges.
void readUnicode(const QByteArray& cmap, std::map<uint, QString>& out) {
  Lexer l(cmap);
  const auto code = [](const QByteArray& b) {
    uint v = 0;
    for (char c : b) v = (v << 8) | uchar(c);
    return v;
  };
  const auto text = [](const QByteArray& b) {
    QString s;
    for (qsizetype i = 0; i + 1 < b.size(); i += 2)
      s += QChar(char16_t((uchar(b[i]) << 8) | uchar(b[i + 1])));
    return s;
  };
  while (!l.atEnd()) {
    if (l.startsObject()) {
      // Objects outside the bf sections, such as codespace ranges, are read and discarded so that
      // their strings are not taken as words.
      l.object(false);
      continue;
    }
    const QByteArray w = l.word();
    if (w == "beginbfchar") {
      while (l.peekWord() != "endbfchar" && !l.atEnd()) {
        const Object from = l.object(false), to = l.object(false);
        if (from.string() && to.string()) out[code(*from.string())] = text(*to.string());
      }
    } else if (w == "beginbfrange") {
      while (l.peekWord() != "endbfrange" && !l.atEnd()) {
        const Object lo = l.object(false), hi = l.object(false), to = l.object(false);
        if (!lo.string() || !hi.string()) continue;
        const uint a = code(*lo.string()), b = code(*hi.string());
        // A range covers at most 65536 codes, which also ends the loop when hi is the largest
        // uint. For example, <0010> <0012> with target "A" maps 0x10 to A, 0x11 to B and 0x12 to
        // C.
        for (uint c = a; c <= b && c - a < 65536; ++c) {
          if (to.array() && c - a < to.array()->size() && (*to.array())[c - a].string()) {
            out[c] = text(*(*to.array())[c - a].string());
          } else if (to.string()) {
            QString t = text(*to.string());
            if (!t.isEmpty()) t[t.size() - 1] = QChar(char16_t(t.back().unicode() + (c - a)));
            out[c] = t;
          }
        }
      }
    } else if (w.isEmpty()) {
      // A bare delimiter that is not part of an object is stepped over one byte at a time.
      l.seek(l.at() + 1);
    }
  }
}

Face readFace(const Document& doc, const Object& font) {
  Face f;
  readUnicode(doc.stream(font, "ToUnicode"), f.unicode);
  const Object* subtype = doc.find(font, "Subtype");
  if (!subtype || !subtype->name() || subtype->name()->text != "Type0")
    return f;  // simple fonts: not measured
  const Object* descendants = doc.find(font, "DescendantFonts");
  if (!descendants || !descendants->array() || descendants->array()->empty()) return f;
  const Object& cid = doc.resolve(descendants->array()->front());
  f.defaultWidth = numberOf(doc.find(cid, "DW"), 1000);
  if (const Object* w = doc.find(cid, "W"); w && w->array()) {
    const Array& a = *w->array();
    // /W has two forms: "c [w1 w2 ...]" for consecutive codes and "first last w" for a range. For
    // example, [1 [500 600] 10 20 250] gives 1→500, 2→600 and 10 through 20 →250.
    for (size_t i = 0; i < a.size();) {
      const double first = numberOf(&doc.resolve(a[i]));
      if (i + 1 < a.size() && doc.resolve(a[i + 1]).array()) {
        const Array& ws = *doc.resolve(a[i + 1]).array();
        for (size_t k = 0; k < ws.size(); ++k)
          f.widths[uint(first) + uint(k)] = numberOf(&doc.resolve(ws[k]));
        i += 2;
      } else if (i + 2 < a.size()) {
        const double last = numberOf(&doc.resolve(a[i + 1])), width = numberOf(&doc.resolve(a[i + 2]));
        for (uint c = uint(first); c <= uint(last); ++c) f.widths[c] = width;
        i += 3;
      } else {
        break;
      }
    }
  }
  {
    // Two big-endian bytes per CID, so byte i/2 pairs give CID i/2. A /CIDToGIDMap given as a name
    // rather than a stream reads as empty, which leaves glyphOf empty.
    const QByteArray map = doc.stream(cid, "CIDToGIDMap");
    for (qsizetype i = 0; i + 1 < map.size(); i += 2)
      f.glyphOf[uint(i / 2)] = (uchar(map[i]) << 8) | uchar(map[i + 1]);
  }
  const Object* descriptor = doc.find(cid, "FontDescriptor");
  if (!descriptor) return f;
  // Descent is usually negative in a descriptor; both values are stored as magnitudes per 1000.
  f.ascent = std::abs(numberOf(doc.find(*descriptor, "Ascent")));
  f.descent = std::abs(numberOf(doc.find(*descriptor, "Descent")));
  QByteArray program;
  // The first key that yields a non-empty stream wins, in the order TrueType, then FontFile3, then
  // Type 1.
  for (const char* key : {"FontFile2", "FontFile3", "FontFile"}) {
    if (program.isEmpty()) program = doc.stream(*descriptor, key);
  }
  if (program.isEmpty()) return f;
  // The probe only reveals the units per em. The font is then reloaded at that pixel size, for
  // example 2048, so that outline coordinates are font units.
  QRawFont probe(program, 1000, QFont::PreferNoHinting);
  if (!probe.isValid()) return f;
  f.unitsPerEm = probe.unitsPerEm();
  f.raw = QRawFont(program, f.unitsPerEm, QFont::PreferNoHinting);
  f.measured = f.raw.isValid();
  return f;
}

// --- Pages -------------------------------------------------------------------

QTransform matrix(const std::vector<Object>& operands, size_t from) {
  double v[6];
  // Operands that are missing or not numbers count as 0.
  for (int k = 0; k < 6; ++k) v[k] = from + k < operands.size() ? numberOf(&operands[from + k]) : 0;
  return QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
}

// What a page's content draws.
PdfPage readPage(const Document& doc, const Object& page, const Object* resources, const QRectF& media,
                 std::map<QByteArray, Face>& faces, int& textObjects) {
  PdfPage out;
  std::vector<PdfGlyph>& glyphs = out.glyphs;
  QByteArray content;
  if (const Object* parts = doc.find(page, "Contents"); parts && parts->array()) {
    // Parts are joined with a newline so that the last token of one stream cannot merge with the
    // first of the next.
    for (const Object& part : *parts->array()) content += doc.stream(part) + '\n';
  } else {
    content = doc.stream(page, "Contents");
  }
  const Object* fonts = resources ? doc.find(*resources, "Font") : nullptr;
  const Object* objects = resources ? doc.find(*resources, "XObject") : nullptr;
  // From user space (y up) to points from the page's top-left corner.
  const QTransform toPage(1, 0, 0, -1, -media.left(), media.bottom());

  // The state that q and Q save and restore. The text matrices tm and tlm live outside it, as the
  // text object's own state.
  struct State {
    QTransform ctm;
    double charSpacing = 0, wordSpacing = 0, scale = 1, leading = 0, rise = 0, size = 0;
    double lineWidth = 1;
    Face* face = nullptr;
  };
  // The path being built: its straight segments in user space, where its
  // subpath began and where it stands; where each subpath's segments begin,
  // and whether it has curves.
  std::vector<QLineF> path;
  QPointF start, current;
  std::vector<std::pair<size_t, bool>> subpaths;
  std::vector<State> stack(1);
  QTransform tm, tlm;
  // Counts BT operators on this page; each glyph records the ordinal of the text object it was
  // shown in, starting at 1.
  int object = 0;
  std::vector<Object> operands;
  Lexer l(content);
  const auto show = [&](const QByteArray& codes) {
    State& s = stack.back();
    if (!s.face) return;
    Face& f = *s.face;
    // Codes are codeBytes wide and big-endian; a trailing partial code is ignored.
    for (qsizetype i = 0; i + f.codeBytes - 1 < codes.size(); i += f.codeBytes) {
      uint code = 0;
      for (int k = 0; k < f.codeBytes; ++k) code = (code << 8) | uchar(codes[i + k]);
      // Qt multiplies row vectors, so the leftmost factor applies first: font size, horizontal
      // scale and rise, then the text matrix, the CTM and the page flip.
      const QTransform trm = QTransform(s.size * s.scale, 0, 0, s.size, 0, s.rise) * tm * s.ctm * toPage;
      const double w = f.width(code) / 1000;
      PdfGlyph g;
      const auto u = f.unicode.find(code);
      g.text = u == f.unicode.end() ? QString() : u->second;
      g.origin = trm.map(QPointF(0, 0));
      // The width is measured along the transformed baseline. At size 12, identity matrices and
      // width 500, w is 0.5 and the advance is 6 points.
      g.advance = QLineF(g.origin, trm.map(QPointF(w, 0))).length();
      g.points = QLineF(trm.map(QPointF(0, 0)), trm.map(QPointF(0, 1))).length();
      // The ratio of horizontal to vertical scale: 1 normally, 0.5 after "50 Tz".
      g.stretch = g.points > 0 ? QLineF(trm.map(QPointF(0, 0)), trm.map(QPointF(1, 0))).length() / g.points : 1;
      g.ascent = f.ascent / 1000 * g.points;
      g.descent = f.descent / 1000 * g.points;
      g.measured = f.measured;
      g.textObject = object;
      if (f.measured) {
        // The outline in font units, y down, as the glyph space (y up) sees it.
        const QTransform glyphSpace = QTransform::fromScale(1 / f.unitsPerEm, -1 / f.unitsPerEm) * trm;
        g.ink = glyphSpace.map(f.outline(code));
        g.inkBox = g.ink.boundingRect();
      }
      glyphs.push_back(std::move(g));
      const bool blank = f.codeBytes == 1 && code == 32;
      // The text-space advance from the PDF rule (w·size + Tc + Tw)·Th. With w 0.5, size 10, Tc 1
      // and scale 1, the text moves 6 units.
      const double tx = (w * s.size + s.charSpacing + (blank ? s.wordSpacing : 0)) * s.scale;
      tm = QTransform::fromTranslate(tx, 0) * tm;
    }
  };
  while (!l.atEnd()) {
    if (l.startsObject()) {
      // Operands pile up until a bare word arrives and are then used by that operator.
      operands.push_back(l.object(false));
      continue;
    }
    const QByteArray op = l.word();
    // A stray delimiter is skipped and the pending operands are dropped along with it.
    if (op.isEmpty()) {
      l.seek(l.at() + 1);
      operands.clear();
      continue;
    }
    State& s = stack.back();
    const auto num = [&](size_t k) { return k < operands.size() ? numberOf(&operands[k]) : 0.0; };
    // Points are mapped through the CTM when they are read, so a later cm does not move segments
    // already built.
    const auto point = [&](size_t k) { return s.ctm.map(QPointF(num(k), num(k + 1))); };
    if (op == "m") {
      start = current = point(0);
      subpaths.emplace_back(path.size(), false);
    } else if (op == "l") {
      path.emplace_back(current, point(0));
      current = path.back().p2();
    } else if (op == "c" || op == "v" || op == "y") {
      // A curve is followed only to its end point (its last two operands) and is not added to
      // path; the subpath is marked so it cannot become a rule.
      current = point(operands.size() >= 2 ? operands.size() - 2 : 0);  // no curves are rules
      if (!subpaths.empty()) subpaths.back().second = true;
    } else if (op == "h") {
      if (current != start) path.emplace_back(current, start);
      current = start;
    } else if (op == "re") {
      // The four corners in user space are mapped separately, so a rotated or skewed CTM still
      // gives the true quadrilateral.
      const QPointF a = point(0), b = s.ctm.map(QPointF(num(0) + num(2), num(1))),
                    c = s.ctm.map(QPointF(num(0) + num(2), num(1) + num(3))),
                    d = s.ctm.map(QPointF(num(0), num(1) + num(3)));
      subpaths.emplace_back(path.size(), false);
      path.insert(path.end(), {QLineF(a, b), QLineF(b, c), QLineF(c, d), QLineF(d, a)});
      start = current = a;
    } else if (op == "S" || op == "s" || op == "B" || op == "B*" || op == "b" || op == "b*" || op == "f" ||
               op == "F" || op == "f*" || op == "n") {
      if (op == "s" || op == "b" || op == "b*") {
        if (current != start) path.emplace_back(current, start);
      }
      // Stroking operators, including the fill-and-stroke ones, turn every straight segment into a
      // rule with the pen's width.
      if (op != "f" && op != "F" && op != "f*" && op != "n") {
        // The pen's width on the page, as the transformation scales it.
        const double width = QLineF(s.ctm.map(QPointF(0, 0)), s.ctm.map(QPointF(s.lineWidth, 0))).length();
        for (const QLineF& segment : path) {
          const QLineF on = toPage.map(segment);
          out.rules.push_back({on.p1(), on.p2(), width});
        }
      }
      // Filling operators test each straight-sided subpath; a box 100 wide and 1 high becomes a
      // rule from left+0.5 to right-0.5 along its middle, 1 wide.
      if (op != "S" && op != "s" && op != "n") {
        // A filled shape of straight sides as thin as a rule is one: the
        // line along its middle, as wide as it is thin.
        constexpr double kThinPt = 3;
        for (size_t k = 0; k < subpaths.size(); ++k) {
          const size_t from = subpaths[k].first, to = k + 1 < subpaths.size() ? subpaths[k + 1].first : path.size();
          if (subpaths[k].second || from >= to) continue;
          QRectF box;
          for (size_t i = from; i < to; ++i) {
            const QLineF on = toPage.map(path[i]);
            box |= QRectF(on.p1(), on.p2()).normalized();
          }
          const double thin = std::min(box.width(), box.height());
          if (thin > kThinPt) continue;
          const QPointF mid = box.center();
          out.rules.push_back(box.width() >= box.height()
                                  ? PdfRule{QPointF(box.left() + thin / 2, mid.y()), QPointF(box.right() - thin / 2, mid.y()), thin}
                                  : PdfRule{QPointF(mid.x(), box.top() + thin / 2), QPointF(mid.x(), box.bottom() - thin / 2), thin});
        }
      }
      // Any painting operator, "n" included, ends the current path.
      path.clear();
      subpaths.clear();
    } else if (op == "w") {
      s.lineWidth = num(0);
    } else if (op == "Do") {
      // Only image XObjects are recorded; form XObjects are not entered, so whatever they draw is
      // not read.
      if (!operands.empty() && operands[0].name() && objects) {
        const Object* x = doc.find(*objects, operands[0].name()->text.constData());
        const Object* kind = x ? doc.find(*x, "Subtype") : nullptr;
        if (kind && kind->name() && kind->name()->text == "Image") {
          // An image fills the unit square of its CTM, so mapping that square gives its rectangle
          // on the page (its bounding box if rotated).
          out.pictures.push_back((s.ctm * toPage).mapRect(QRectF(0, 0, 1, 1)));
        }
      }
    } else if (op == "q") {
      stack.push_back(stack.back());
    } else if (op == "Q") {
      // An unmatched Q is ignored, so the base state is never popped.
      if (stack.size() > 1) stack.pop_back();
    } else if (op == "cm") {
      // The new matrix is multiplied in ahead of the current CTM, so it applies in the space cm
      // was issued in.
      s.ctm = matrix(operands, 0) * s.ctm;
    } else if (op == "BT") {
      tm = tlm = QTransform();
      ++object;
    } else if (op == "Tf") {
      // The size is set even when the font cannot be found; with face left null, show() then draws
      // nothing.
      s.size = num(1);
      s.face = nullptr;
      if (!operands.empty() && operands[0].name() && fonts) {
        const QByteArray name = operands[0].name()->text;
        if (const Object* font = doc.find(*fonts, name.constData())) {
          const Dict* fd = fonts->dict();
          // Fonts given by reference share a Face across every page that uses that object; inline
          // font dictionaries are keyed by "/" plus their resource name.
          const QByteArray key = fd && fd->count(name) && fd->at(name).ref()
                                     ? QByteArray::number(fd->at(name).ref()->number)
                                     : QByteArray("/") + name;
          auto it = faces.find(key);
          // faces is a std::map, so the Face pointer held in the state stays valid as other fonts
          // are added.
          if (it == faces.end()) it = faces.emplace(key, readFace(doc, *font)).first;
          s.face = &it->second;
        }
      }
    } else if (op == "Tc") {
      s.charSpacing = num(0);
    } else if (op == "Tw") {
      s.wordSpacing = num(0);
    } else if (op == "Tz") {
      s.scale = num(0) / 100;
    } else if (op == "TL") {
      s.leading = num(0);
    } else if (op == "Ts") {
      s.rise = num(0);
    } else if (op == "Td" || op == "TD") {
      // TD also sets the leading to the negative of its y offset, so that a later T* repeats the
      // same line step.
      if (op == "TD") s.leading = -num(1);
      // The offset is applied in the current line's space, and the new line matrix also becomes
      // the text matrix.
      tlm = QTransform::fromTranslate(num(0), num(1)) * tlm;
      tm = tlm;
    } else if (op == "Tm") {
      tm = tlm = matrix(operands, 0);
    } else if (op == "T*") {
      tlm = QTransform::fromTranslate(0, -s.leading) * tlm;
      tm = tlm;
    } else if (op == "Tj" || op == "'" || op == "\"") {
      if (op == "\"") {
        s.wordSpacing = num(0);
        s.charSpacing = num(1);
      }
      // ' and " move to the next line before showing; " first takes word and character spacing
      // from its first two operands.
      if (op != "Tj") {
        tlm = QTransform::fromTranslate(0, -s.leading) * tlm;
        tm = tlm;
      }
      if (!operands.empty() && operands.back().string()) show(*operands.back().string());
    } else if (op == "TJ") {
      if (!operands.empty() && operands.back().array()) {
        for (const Object& part : *operands.back().array()) {
          if (part.string()) {
            show(*part.string());
          } else if (part.number()) {
            // Numbers in a TJ array move the text back by n/1000 em at the current size and scale;
            // −250 at size 12 moves it 3 units forward.
            tm = QTransform::fromTranslate(-*part.number() / 1000 * s.size * s.scale, 0) * tm;
          }
        }
      }
    }
    // Operands are cleared after every operator, known or not, so none carries over to the next.
    operands.clear();
  }
  // Text objects are counted across all pages, although each glyph's textObject restarts from 1 on
  // every page.
  textObjects += object;
  return out;
}

// The page objects in order, with what each inherits from the tree above it.
void collectPages(const Document& doc, const Object& node, const Object* resources, const Object* media,
                  std::vector<std::tuple<const Object*, const Object*, const Object*>>& pages,
                  int depth = 0) {
  // The depth cap of 32 stops a page tree that loops back on itself.
  if (depth > 32) return;
  // The nearest node that sets Resources or MediaBox wins over its ancestors.
  if (const Object* r = doc.find(node, "Resources")) resources = r;
  if (const Object* m = doc.find(node, "MediaBox")) media = m;
  const Object* type = doc.find(node, "Type");
  if (type && type->name() && type->name()->text == "Page") {
    // A node typed Page ends the walk there, even if it also has /Kids.
    pages.emplace_back(&doc.resolve(node), resources, media);
    return;
  }
  if (const Object* kids = doc.find(node, "Kids"); kids && kids->array()) {
    for (const Object& kid : *kids->array())
      collectPages(doc, doc.resolve(kid), resources, media, pages, depth + 1);
  }
}

}  // namespace

std::vector<PdfPage> pdfPages(const QString& file) {
  const Document doc(file);
  std::vector<PdfPage> out;
  const Object* root = doc.find(doc.trailer(), "Root");
  const Object* tree = root ? doc.find(*root, "Pages") : nullptr;
  if (!tree) return out;
  std::vector<std::tuple<const Object*, const Object*, const Object*>> pages;
  collectPages(doc, *tree, nullptr, nullptr, pages);
  // Shared across pages, so each font object is parsed and its program loaded only once.
  std::map<QByteArray, Face> faces;
  int textObjects = 0;
  for (const auto& [page, resources, media] : pages) {
    // When MediaBox is missing or does not have four entries, a 612×792 point page is assumed.
    QRectF box(0, 0, 612, 792);
    if (media && media->array() && media->array()->size() == 4) {
      const Array& a = *media->array();
      box = QRectF(QPointF(numberOf(&doc.resolve(a[0])), numberOf(&doc.resolve(a[1]))),
                   QPointF(numberOf(&doc.resolve(a[2])), numberOf(&doc.resolve(a[3]))));
    }
    out.push_back(readPage(doc, *page, resources, box, faces, textObjects));
  }
  return out;
}

}  // namespace testsupport
