/*
 * Builds a plain-text MIME message and sends it over SMTP with libcurl, with STARTTLS required and
 * the certificate verified. check validates the account and the message and returns the first
 * problem as Spanish text. send runs check, then compose assembles the headers and a
 * quoted-printable body, which readUpload hands to curl from an Upload buffer. curlFailure turns a
 * failed transfer into Spanish text from curl's code, the server's reply code and curl's error
 * buffer.
 */
#include "kit/mail/mail.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kit::mail {
namespace {

// The longest encoded line RFC 2045 allows, not counting CR LF; both encoders wrap below it.
constexpr int kEncodedLine = 76;

// Line breaks of any kind (and other control characters) in a header.
bool breaksLine(const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    // Refuses C0 controls except tab, DEL, the C1 range and the Unicode line and paragraph
    // separators.
    if ((u < 0x20 && u != u'\t') || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029) return true;
  }
  return false;
}

// A bare address as SMTP carries it in the envelope: nothing that could end
// the command, open another one or add a display name.
bool plainAddress(const QString& address) {
  // Spaces, angle brackets, commas and line breaks are all excluded, so an address cannot close
  // "<...>" or start another command. A leading dot or a pair of dots is refused as well.
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~.-]+@[A-Za-z0-9.-]+$"));
  return re.match(address).hasMatch() && !address.startsWith(u'.') && !address.contains(u"..");
}

// Host name, IPv4 address or bracketed IPv6 address; nothing that would change
// what the URL means.
bool plainHost(const QString& host) {
  // Outside brackets only letters, digits, dots and hyphens, so no "/", "@", "?" or ":" can change
  // the URL that send builds.
  static const QRegularExpression re(QStringLiteral("^([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\])$"));
  return re.match(host).hasMatch();
}

QByteArray encodeText(const QString& text, Charset charset) {
  return charset == Charset::Utf8 ? text.toUtf8() : text.toLatin1();
}

QByteArray charsetName(Charset charset) { return charset == Charset::Utf8 ? "UTF-8" : "ISO-8859-1"; }

bool isAscii(const QString& text) {
  for (QChar c : text)
    if (c.unicode() > 0x7E) return false;
  return true;
}

// Quoted-printable (RFC 2045): the body crosses any mail system as 7-bit text
// and its accents come back exactly.
QByteArray quotedPrintable(const QByteArray& text) {
  QByteArray out;
  const QList<QByteArray> lines = text.split('\n');
  for (qsizetype l = 0; l < lines.size(); ++l) {
    const QByteArray& line = lines[l];
    int width = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      const bool last = i + 1 == line.size();
      // Printable ASCII other than "=" stays as it is, except a dot opening a line. A space or tab
      // stays unless it is last on the line.
      const bool literal = (c >= 33 && c <= 126 && c != '=' && !(c == '.' && i == 0)) ||
                           ((c == ' ' || c == '\t') && !last);
      // Any other byte becomes "=" and two upper-case hex digits: Latin-1 "é" (0xE9) gives "=E9".
      QByteArray encoded = literal ? QByteArray(1, char(c)) : '=' + QByteArray(1, char(c)).toHex().toUpper();
      // Width plus the next piece may reach 75; the soft break "=" then makes 76.
      if (width + encoded.size() > kEncodedLine - 1) {
        out += "=\r\n";
        width = 0;
      }
      out += encoded;
      width += int(encoded.size());
    }
    // Lines were split on LF alone, since compose turned every line end into LF; each is joined
    // back with CR LF.
    if (l + 1 < lines.size()) out += "\r\n";
  }
  return out;
}

// RFC 2047 encoded words, each whole characters, folded onto their own lines.
QByteArray encodedWords(const QString& text, Charset charset) {
  const QByteArray prefix = "=?" + charsetName(charset) + "?B?";
  // The UTF-8 prefix is 10 characters: (76 - 10 - 10 - 2) / 4 * 3 = 39 bytes, which base64 turns
  // into 52 characters, a 64-character word. The 15-character ISO-8859-1 prefix gives 36 bytes.
  const int room = (kEncodedLine - 10 - int(prefix.size()) - 2) / 4 * 3;  // bytes per word
  QByteArray out, chunk;
  auto flush = [&] {
    if (chunk.isEmpty()) return;
    // Each further word goes on a continuation line that starts with a space.
    if (!out.isEmpty()) out += "\r\n ";
    out += prefix + chunk.toBase64() + "?=";
    chunk.clear();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A surrogate pair is encoded together, so no word splits a character's bytes.
    qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray bytes = encodeText(text.mid(i, n), charset);
    if (chunk.size() + bytes.size() > room) flush();
    chunk += bytes;
    i += n - 1;
  }
  flush();
  return out;
}

// Expects a message that check has passed: "from" holds an "@" and the subject has no line breaks.
QByteArray compose(const Message& m) {
  QString body = m.body;
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  body.replace(u'\r', u'\n');
  const QString domain = m.from.mid(m.from.indexOf(u'@') + 1);
  const QByteArray id = QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 16) + '.' +
                        QByteArray::number(QRandomGenerator::system()->generate64(), 16);
  QByteArray out;
  out += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
  out += "From: " + m.from.toLatin1() + "\r\n";
  out += "To: " + m.to.join(QStringLiteral(", ")).toLatin1() + "\r\n";
  out += "Subject: " +
         (isAscii(m.subject) && m.subject.size() < 70 ? m.subject.toLatin1() : encodedWords(m.subject, m.charset)) +
         "\r\n";
  out += "Message-ID: <" + id + '@' + domain.toLatin1() + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: text/plain; charset=" + charsetName(m.charset) + "\r\n";
  out += "Content-Transfer-Encoding: quoted-printable\r\n";
  out += "\r\n";
  out += quotedPrintable(encodeText(body, m.charset));
  out += "\r\n";
  return out;
}

QString curlFailure(CURLcode code, long response, const char* detail, const Account& account) {
  QString text;
  switch (code) {
    case CURLE_USE_SSL_FAILED:
      text = QStringLiteral("El servidor de correo no ofrece una conexión cifrada (STARTTLS); el mensaje no se envió.");
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
      text = QStringLiteral("No se pudo verificar el certificado del servidor de correo '%1'.").arg(account.server);
      break;
    case CURLE_LOGIN_DENIED:
      text = QStringLiteral("El servidor de correo rechazó la cuenta o la contraseña.");
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      text = QStringLiteral("No se pudo conectar con el servidor de correo '%1'.").arg(account.server);
      break;
    case CURLE_OPERATION_TIMEDOUT:
      text = QStringLiteral("El servidor de correo no respondió a tiempo.");
      break;
    default:
      // For codes not listed above, a server reply of 400 or more is named. In every case curl's
      // error text is added in brackets when it is not blank.
      text = response >= 400 ? QStringLiteral("El servidor de correo rechazó el mensaje (%1).").arg(response)
                             : QStringLiteral("No se pudo enviar el mensaje.");
      break;
  }
  const QString more = QString::fromUtf8(detail).trimmed();
  return more.isEmpty() ? text : text + QStringLiteral(" [") + more + u']';
}

struct Upload {
  QByteArray data;
  qsizetype sent = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* up = static_cast<Upload*>(user);
  // Copies as much of the rest as curl's buffer takes and advances sent. Returning 0 once
  // everything is sent tells curl the upload is over.
  const size_t n = qMin<size_t>(size * count, size_t(up->data.size() - up->sent));
  memcpy(buffer, up->data.constData() + up->sent, n);
  up->sent += qsizetype(n);
  return n;
}

void initCurl() {
  static std::once_flag once;
  // call_once runs the global setup once per process, even when sends start on several threads at
  // once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

QString check(const Account& account, const Message& m) {
  if (account.server.trimmed().isEmpty()) return QStringLiteral("No está configurado el servidor de correo.");
  if (!plainHost(account.server)) return QStringLiteral("El nombre del servidor de correo no es válido.");
  // Zero and anything above 65535 are not ports.
  if (account.port == 0 || account.port > 65535) return QStringLiteral("El puerto del servidor de correo no es válido.");
  if (!account.caFile.isEmpty() && !QFileInfo(account.caFile).isReadable())
    return QStringLiteral("No se puede leer el archivo de certificados '%1'.").arg(account.caFile);
  if (!plainAddress(m.from)) return QStringLiteral("La dirección del remitente no es válida.");
  if (m.to.isEmpty()) return QStringLiteral("Falta la dirección del destinatario.");
  for (const QString& to : m.to)
    if (!plainAddress(to)) return QStringLiteral("La dirección del destinatario no es válida.");
  if (breaksLine(m.subject)) return QStringLiteral("El asunto del mensaje contiene saltos de línea.");
  // Latin-1 holds only U+0000 to U+00FF; the message names the first character beyond that.
  if (m.charset == Charset::Latin1) {
    for (QChar c : QString(m.subject + m.body))
      if (c.unicode() > 0xFF)
        return QStringLiteral("El mensaje contiene el carácter '%1', que no puede enviarse en ISO-8859-1.").arg(c);
  }
  return QString();
}

Result send(const Account& account, const Message& message) {
  Result r;
  r.error = check(account, message);
  if (!r.error.isEmpty()) return r;
  initCurl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    r.error = QStringLiteral("No se pudo preparar el envío del mensaje.");
    return r;
  }
  CURL* c = curl.get();
  const QByteArray url = "smtp://" + account.server.toLatin1() + ':' + QByteArray::number(account.port);
  const QByteArray from = '<' + message.from.toLatin1() + '>';
  const QByteArray user = account.user.toUtf8(), password = account.password.toUtf8();
  const QByteArray caFile = account.caFile.toLocal8Bit();
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt(nullptr, &curl_slist_free_all);
  for (const QString& to : message.to) {
    const QByteArray a = '<' + to.toLatin1() + '>';
    // release hands the list to curl_slist_append, which returns the list's head; reset takes that
    // head back.
    rcpt.reset(curl_slist_append(rcpt.release(), a.constData()));
  }
  Upload upload{compose(message), 0};
  char detail[CURL_ERROR_SIZE] = {0};
  // A timeout of 0 means 30 seconds.
  const long timeout = long(account.timeoutSeconds ? account.timeoutSeconds : 30);

  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
  // CURLUSESSL_ALL makes the transfer fail with CURLE_USE_SSL_FAILED when the server offers no
  // STARTTLS.
  curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 requires the certificate's name to match the host.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
  if (!user.isEmpty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
  }
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &readUpload);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
  // Fewer than 1 byte per second for timeout seconds ends a stalled transfer.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);
  // Keeps curl from using signals for its timeouts, so the send can run on any thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);

  const CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) {
    long response = 0;
    // The last reply code from the server, or 0 when none came.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
    r.error = curlFailure(code, response, detail, account);
    return r;
  }
  r.ok = true;
  return r;
}

}  // namespace kit::mail
