#include "spreadsheet.h"

#include <QProcess>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace testsupport {

std::vector<QStringList> readSpreadsheet(const QString& path) {
  auto unzip = [&](const QString& member) {
    QProcess p;
    p.start(u"unzip"_s, {u"-p"_s, path, member});
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
  };
  QStringList shared;
  {
    QXmlStreamReader xml(unzip(u"xl/sharedStrings.xml"_s));
    QString current;
    bool inSi = false;
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isStartElement() && xml.name() == u"si") {
        inSi = true;
        current.clear();
      } else if (xml.isStartElement() && xml.name() == u"t" && inSi) {
        current += xml.readElementText();
      } else if (xml.isEndElement() && xml.name() == u"si") {
        shared << current;
        inSi = false;
      }
    }
  }
  std::vector<QStringList> rows;
  QXmlStreamReader xml(unzip(u"xl/worksheets/sheet1.xml"_s));
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == u"row") rows.emplace_back();
    if (xml.isStartElement() && xml.name() == u"c") {
      const bool isShared = xml.attributes().value(u"t"_s) == u"s";
      const QString ref = xml.attributes().value(u"r"_s).toString();
      const int column = ref.at(0).unicode() - 'A';
      QString value;
      while (!(xml.isEndElement() && xml.name() == u"c") && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"v") value = xml.readElementText();
      }
      QStringList& row = rows.back();
      while (row.size() < column) row << QString();
      row << (isShared ? shared.value(value.toInt()) : value);
    }
  }
  return rows;
}

}  // namespace testsupport
