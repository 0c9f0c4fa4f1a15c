// Simulated cards: the reader's text record, the photo file and the fingerprint
// data as the reader hands them over.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct ResidentCard {
  QString name = QStringLiteral("张三丰");
  QString gender = QStringLiteral("1");
  QString nationality = QStringLiteral("01");
  QString birth = QStringLiteral("19850705");
  QString address = QStringLiteral("北京市东城区 景山前街4号");
  QString number = QStringLiteral("11010119850705001X");
  QString office = QStringLiteral("北京市公安局东城分局");
  QString validFrom = QStringLiteral("20190105");
  QString validTo = QStringLiteral("20390105");
};

struct ForeignCard {
  QString englishName = QStringLiteral("SMITH, JOHN");
  QString gender = QStringLiteral("1");
  QString number = QStringLiteral("USA110085070512");
  QString nationality = QStringLiteral("USA");
  QString chineseName = QStringLiteral("史约翰");
  QString validFrom = QStringLiteral("20200101");
  QString validTo = QStringLiteral("20300101");
  QString birth = QStringLiteral("19850705");
  QString version = QStringLiteral("01");
  QString authority = QStringLiteral("1100");
};

// 256 bytes: 128 little-endian UTF-16 units, each field padded with blanks.
QByteArray residentRecord(const ResidentCard& card);
QByteArray foreignRecord(const ForeignCard& card);

// One block of the decoded photo (see wltrs.h) and its colour.
struct PhotoCell {
  int column = 0;
  int row = 0;
  unsigned char blue = 0;
  unsigned char green = 0;
  unsigned char red = 0;
};
// A photo file whose blocks are mid grey except `cells`.
QByteArray photoFile(const QVector<PhotoCell>& cells = {});

// 1024 bytes of two templates whose finger codes (byte 5 of each) are given.
QByteArray fingerprintData(int firstFinger, int secondFinger);
