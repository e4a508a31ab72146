/*
 * Packs one file into a zip archive held in a byte array, and unpacks the first entry of such an
 * archive, by running minizip over callbacks that read, write and seek a QByteArray instead of a
 * disk file. pack hands the callbacks a writable array and unpackFirst a read-only one. Entry
 * names pass through bareName in both directions. pack writes them in Windows-1252 without the
 * UTF-8 flag, and unpackFirst decodes a name as UTF-8 only when its entry sets that flag.
 */
#include "kit/zip/zip.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstring>
#include <ctime>

#include "kit/db/cp1252.h"

namespace kit::zip {

namespace {

// An archive in memory for minizip's file functions: a byte array read or
// written at a position.
struct MemoryFile {
  // bytes is set while packing and readOnly while unpacking. A write to a read-only file sets
  // error, which memError passes on to minizip.
  QByteArray* bytes = nullptr;
  const QByteArray* readOnly = nullptr;
  qint64 pos = 0;
  int error = 0;
  const QByteArray& data() const { return bytes ? *bytes : *readOnly; }
};

// Name and mode are ignored: the stream minizip works with is the MemoryFile given as opaque.
voidpf ZCALLBACK memOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK memRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* f = static_cast<MemoryFile*>(stream);
  const QByteArray& d = f->data();
  // Reading at or past the end copies nothing and returns 0. For example, with 10 bytes, pos 8 and
  // size 4, two bytes are copied.
  const qint64 left = qMax<qint64>(0, d.size() - f->pos);
  const qint64 n = qMin<qint64>(left, qint64(size));
  if (n > 0) std::memcpy(buf, d.constData() + f->pos, size_t(n));
  f->pos += n;
  return uLong(n);
}

uLong ZCALLBACK memWrite(voidpf, voidpf stream, const void* buf, uLong size) {
  auto* f = static_cast<MemoryFile*>(stream);
  if (!f->bytes) {
    f->error = 1;
    return 0;
  }
  const qint64 end = f->pos + qint64(size);
  if (end > f->bytes->size()) f->bytes->resize(end);
  std::memcpy(f->bytes->data() + f->pos, buf, size);
  f->pos = end;
  return size;
}

ZPOS64_T ZCALLBACK memTell(voidpf, voidpf stream) { return ZPOS64_T(static_cast<MemoryFile*>(stream)->pos); }

long ZCALLBACK memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* f = static_cast<MemoryFile*>(stream);
  qint64 base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = f->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = f->data().size(); break;
    default: return -1;
  }
  const qint64 target = base + qint64(offset);
  // A writable file may be positioned past its end, and the next write grows the array to reach
  // it. A read-only file may reach its end but not go beyond it.
  if (target < 0 || (!f->bytes && target > f->data().size())) return -1;
  f->pos = target;
  return 0;
}

int ZCALLBACK memClose(voidpf, voidpf) { return 0; }
int ZCALLBACK memError(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->error; }

zlib_filefunc64_def functionsFor(MemoryFile* file) {
  zlib_filefunc64_def def{};
  def.zopen64_file = [](voidpf opaque, const void* name, int mode) { return memOpen(opaque, name, mode); };
  def.zread_file = memRead;
  def.zwrite_file = memWrite;
  def.ztell64_file = memTell;
  def.zseek64_file = memSeek;
  def.zclose_file = memClose;
  def.zerror_file = memError;
  def.opaque = file;
  return def;
}

// General-purpose flag bit 11 of a zip entry, which marks its name as UTF-8.
constexpr uLong kUtf8Flag = 1u << 11;

// An archive holding nothing but its end record with no entries (the zip
// library refuses to open one).
bool isEmptyArchive(const QByteArray& a) {
  const qsizetype at = a.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (at < 0 || a.size() - at < 22) return false;
  auto u16 = [&a](qsizetype i) { return int(uchar(a[i])) | (int(uchar(a[i + 1])) << 8); };
  // The little-endian counts at offsets 8 and 10 are the entries on this disk and in total, and
  // offset 20 holds the comment's length. The record must end the data exactly: a bare 22-byte
  // record with no comment gives size - at == 22.
  return u16(at + 8) == 0 && u16(at + 10) == 0 && a.size() - at == 22 + u16(at + 20);
}

}  // namespace

QString bareName(const QString& name) {
  // lastIndexOf gives -1 when neither separator occurs, so mid(0) keeps the whole name. For
  // example, "a/b\c.txt" gives "c.txt".
  const qsizetype cut = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  const QString bare = name.mid(cut + 1).trimmed();
  if (bare.isEmpty() || bare == u"." || bare == u"..") return QString();
  return bare;
}

QString cp1252Safe(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (QChar c : name) out += kit::db::isCp1252(QString(c)) ? c : u'_';
  return out;
}

QByteArray pack(const QString& name, const QByteArray& content) {
  const QString bare = bareName(name);
  if (bare.isEmpty() || content.size() >= kMaxEntrySize) return {};
  QByteArray entryName;
  kit::db::toCp1252(cp1252Safe(bare), &entryName);

  QByteArray archive;
  MemoryFile file;
  file.bytes = &archive;
  zlib_filefunc64_def def = functionsFor(&file);
  zipFile zf = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &def);
  if (!zf) return {};
  zip_fileinfo info{};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  info.tmz_date.tm_sec = uInt(local.tm_sec);
  info.tmz_date.tm_min = uInt(local.tm_min);
  info.tmz_date.tm_hour = uInt(local.tm_hour);
  info.tmz_date.tm_mday = uInt(local.tm_mday);
  info.tmz_date.tm_mon = uInt(local.tm_mon);
  info.tmz_date.tm_year = uInt(local.tm_year + 1900);
  // Raw deflate (negative window bits) at level 9, with no password, no extra fields and flag 0.
  // The entry's name is therefore not marked UTF-8, and unpackFirst reads it back as Windows-1252.
  bool ok = zipOpenNewFileInZip4_64(zf, entryName.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9,
                                    0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0,
                                    content.size() >= 0xffffffffLL ? 1 : 0) == ZIP_OK;
  if (ok) ok = zipWriteInFileInZip(zf, content.constData(), unsigned(content.size())) == ZIP_OK;
  if (ok) ok = zipCloseFileInZip(zf) == ZIP_OK;
  // zipClose runs even after a failed step, so the handle is always released. The archive is
  // returned only when every step, the close and the callbacks all succeeded.
  const bool closed = zipClose(zf, nullptr) == ZIP_OK;
  if (!ok || !closed || file.error) return {};
  return archive;
}

Unpacked unpackFirst(const QByteArray& archive, qint64 maxSize) {
  Unpacked out;
  if (archive.isEmpty()) return out;
  MemoryFile file;
  file.readOnly = &archive;
  zlib_filefunc64_def def = functionsFor(&file);
  unzFile uf = unzOpen2_64("memory", &def);
  if (!uf) {
    // minizip will not open an archive without entries, so this failure is told apart from a
    // corrupt archive by inspecting the end record.
    if (isEmptyArchive(archive)) out.status = Unpacked::Status::NoEntry;
    return out;
  }
  struct Closer {
    unzFile f;
    ~Closer() { unzClose(f); }
  } closer{uf};

  unz_global_info64 global{};
  if (unzGetGlobalInfo64(uf, &global) != UNZ_OK) return out;
  if (global.number_entry == 0) {
    out.status = Unpacked::Status::NoEntry;
    return out;
  }
  if (unzGoToFirstFile(uf) != UNZ_OK) return out;
  unz_file_info64 info{};
  char rawName[1024];
  if (unzGetCurrentFileInfo64(uf, &info, rawName, sizeof rawName, nullptr, 0, nullptr, 0) != UNZ_OK) return out;
  // size_filename is the stored length; a name longer than the 1023 bytes kept is cut there.
  const QByteArray nameBytes(rawName, qsizetype(qMin<uLong>(info.size_filename, sizeof rawName - 1)));
  const QString name = (info.flag & kUtf8Flag) ? QString::fromUtf8(nameBytes) : kit::db::fromCp1252(nameBytes);
  out.name = bareName(name);
  if (out.name.isEmpty()) {
    out.status = Unpacked::Status::BadName;
    return out;
  }
  // This check runs before inflating, against the stored size. The cap is exclusive, so an entry
  // of exactly maxSize is refused.
  if (qint64(info.uncompressed_size) >= maxSize) {
    out.status = Unpacked::Status::TooLarge;
    return out;
  }
  if (unzOpenCurrentFile(uf) != UNZ_OK) return out;
  QByteArray content;
  content.reserve(qsizetype(info.uncompressed_size));
  char buf[65536];
  int n = 0;
  while ((n = unzReadCurrentFile(uf, buf, sizeof buf)) > 0) {
    // The stored size may not match what actually inflates, so the running total is also checked
    // before each append.
    if (content.size() + n >= maxSize) {
      unzCloseCurrentFile(uf);
      out.status = Unpacked::Status::TooLarge;
      return out;
    }
    content.append(buf, n);
  }
  const int closed = unzCloseCurrentFile(uf);
  // A checksum mismatch may show up either on the last read or on closing the entry.
  if (n == UNZ_CRCERROR || closed == UNZ_CRCERROR) {
    out.status = Unpacked::Status::BadCrc;
    return out;
  }
  if (n < 0 || closed != UNZ_OK) return out;
  // The stored size must match too: a short entry is no photo.
  if (quint64(content.size()) != info.uncompressed_size) return out;
  out.content = std::move(content);
  out.status = Unpacked::Status::Ok;
  return out;
}

}  // namespace kit::zip
