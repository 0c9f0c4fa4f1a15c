// The ID card reader, photo decoder and sound output stand-ins as their tests
// script them: the idle reader at load, port bookkeeping in the trace, readers
// and results from the rig, held steps, decoding either path form, and what
// counts as a sound.
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <future>

#include "bmp_file.h"
#include "plugin_library.h"
#include "sdtapi_sim.h"
#include "test_rig.h"
#include "vendor_trace.h"
#include "winmm_sim.h"
#include "wltrs.h"

using quorl::test::PluginLibrary;

namespace {

QString idcardFile(const char* name) {
  return quorl::test::pluginFolder(QStringLiteral("idcard_quorl")) + QLatin1Char('/') + QLatin1String(name);
}

// The reader with readers on these ports, each with its SAM status, and no card.
QJsonObject readerWithPorts(const QJsonObject& samByPort) { return QJsonObject{{QStringLiteral("ports"), samByPort}}; }

// A file that cannot be opened reads as empty, so polling a trace that does not exist yet simply
// finds no match.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The libraries stay loaded for the whole run, so an open port or a play count carries over from
// one test to the next. Tests therefore close the ports they opened, and the sound test clears its
// count first.
class IdcardStandinsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void readerIsIdleAtLoad();
  void callsOnClosedPortsAreCountedAndTraced();
  void cardComesFromTheRig();
  void scriptedResultsCountDown();
  void malformedFailEntryKeepsTheRig_data();
  void malformedFailEntryKeepsTheRig();
  void heldStepWaitsForRelease();
  void decoderTakesEitherSeparator_data();
  void decoderTakesEitherSeparator();
  void onlyWaveImagesInMemoryPlay();

 private:
  // Fn is the function type taken from the header's declaration. A missing symbol ends the whole
  // run through qFatal, so callers use the pointer without checking it.
  template <class Fn>
  Fn* entry(const PluginLibrary& library, const char* name) {
    Fn* fn = library.entry<Fn>(name);
    if (!fn)
      qFatal("%s lacks %s", qPrintable(library.path()), name);
    return fn;
  }

  PluginLibrary m_reader{idcardFile("libsdtapi.so")};
  PluginLibrary m_decoder{idcardFile("libWltRS.so")};
  PluginLibrary m_sound{QStringLiteral(QUORL_BIN_DIR "/libwinmm.so")};
  QTemporaryDir m_scratch;
};

void IdcardStandinsTest::initTestCase() {
  for (const auto* library : {&m_reader, &m_decoder, &m_sound})
    QVERIFY2(library->isLoaded(), qPrintable(library->errorString()));
  QVERIFY(m_scratch.isValid());
  qputenv("QUORL_TRACE", QFile::encodeName(m_scratch.filePath(QStringLiteral("trace.txt"))));
}

void IdcardStandinsTest::readerIsIdleAtLoad() {
  const auto open = entry<decltype(::SDT_OpenPort)>(m_reader, "SDT_OpenPort");
  const auto close = entry<decltype(::SDT_ClosePort)>(m_reader, "SDT_ClosePort");
  const auto sam = entry<decltype(::SDT_GetSAMStatus)>(m_reader, "SDT_GetSAMStatus");
  const auto find = entry<decltype(::SDT_StartFindIDCard)>(m_reader, "SDT_StartFindIDCard");
  unsigned char manage[8] = {};
  // No rig is set up here: port 1 has no reader and answers 0x01, while 1001 can be opened.
  QCOMPARE(open(1), 0x01);
  QCOMPARE(open(1001), 0x90);
  QCOMPARE(open(1001), 0x01);  // exclusive
  QCOMPARE(sam(1001, 0), 0x90);
  // The SAM answers, but no card lies on the reader, which the search reports as 0x80.
  QCOMPARE(find(1001, manage, 0), 0x80);
  QCOMPARE(close(1001), 0x90);
}

void IdcardStandinsTest::callsOnClosedPortsAreCountedAndTraced() {
  quorl::test::TestRig rig;
  rig.setVendorReader(QStringLiteral("sdtapi"), readerWithPorts({{"3", 0x90}}));
  const quorl::test::VendorTrace trace;
  // The trace is shared by all tests, and the comparison below is with the complete list of calls.
  trace.clear();
  const auto open = entry<decltype(::SDT_OpenPort)>(m_reader, "SDT_OpenPort");
  const auto close = entry<decltype(::SDT_ClosePort)>(m_reader, "SDT_ClosePort");
  const auto select = entry<decltype(::SDT_SelectIDCard)>(m_reader, "SDT_SelectIDCard");
  unsigned char manage[8] = {};
  QCOMPARE(open(3), 0x90);
  QCOMPARE(close(3), 0x90);
  QCOMPARE(close(3), 0x01);
  QCOMPARE(select(3, manage, 0), 0x01);

  // Refused calls appear here with their result and again among the errors; the first two calls
  // leave no error.
  QCOMPARE(trace.calls(), QStringList({"SDT_OpenPort(3) = 0x90", "SDT_ClosePort(3) = 0x90", "SDT_ClosePort(3) = 0x01",
                                       "SDT_SelectIDCard(3) = 0x01"}));
  QCOMPARE(trace.errors(),
           QStringList({"ERROR port not open: SDT_ClosePort port 3", "ERROR port not open: SDT_SelectIDCard port 3"}));
}

void IdcardStandinsTest::cardComesFromTheRig() {
  const auto open = entry<decltype(::SDT_OpenPort)>(m_reader, "SDT_OpenPort");
  const auto close = entry<decltype(::SDT_ClosePort)>(m_reader, "SDT_ClosePort");
  const auto find = entry<decltype(::SDT_StartFindIDCard)>(m_reader, "SDT_StartFindIDCard");
  const auto read = entry<decltype(::SDT_ReadBaseFPMsg)>(m_reader, "SDT_ReadBaseFPMsg");
  const QByteArray text(300, 't');  // longer than the reader's text buffer
  // The rig holds bytes as hex text, and spaces between them are allowed: "01 02" is two bytes.
  const QJsonObject card{{"text", QString::fromLatin1(text.toHex())}, {"photo", "01 02"}};
  quorl::test::TestRig rig;
  QJsonObject reader = readerWithPorts({{"1002", 0x90}});
  reader.insert(QStringLiteral("card"), card);
  rig.setVendorReader(QStringLiteral("sdtapi"), reader);
  unsigned char manage[8] = {};
  // The read call is given no buffer sizes, so each buffer has to have the full size the reader
  // may write.
  QByteArray textRead(sdtapi::kTextSize, '\0');
  QByteArray photoRead(sdtapi::kPhotoSize, '\0');
  QByteArray fingerRead(sdtapi::kFingerSize, '\0');
  unsigned textLength = 0;
  unsigned photoLength = 0;
  // Starts at a value other than 0, so the check below proves that the call itself wrote the 0.
  unsigned fingerLength = 99;
  const auto readCard = [&] {
    return read(1002, reinterpret_cast<unsigned char*>(textRead.data()), &textLength,
                reinterpret_cast<unsigned char*>(photoRead.data()), &photoLength,
                reinterpret_cast<unsigned char*>(fingerRead.data()), &fingerLength, 0);
  };
  QCOMPARE(open(1002), 0x90);
  QCOMPARE(find(1002, manage, 0), 0x9F);
  QCOMPARE(readCard(), 0x90);
  QCOMPARE(textLength, sdtapi::kTextSize);
  // Of the 300 bytes only the first kTextSize arrive, and the reported length is the shortened
  // one.
  QCOMPARE(textRead, text.left(sdtapi::kTextSize));
  QCOMPARE(photoLength, 2u);
  QCOMPARE(photoRead.left(2), QByteArray("\x01\x02"));
  QCOMPARE(fingerLength, 0u);

  // Takes the card away while the port stays open; the change counts only once the reader is
  // handed to the rig again.
  reader.insert(QStringLiteral("card"), QJsonValue::Null);
  rig.setVendorReader(QStringLiteral("sdtapi"), reader);
  QCOMPARE(find(1002, manage, 0), 0x80);
  QCOMPARE(readCard(), 0x41);
  QCOMPARE(close(1002), 0x90);
}

void IdcardStandinsTest::scriptedResultsCountDown() {
  quorl::test::TestRig rig;
  rig.setVendorReader(QStringLiteral("sdtapi"), readerWithPorts({{"1002", 0x90}}));
  const auto open = entry<decltype(::SDT_OpenPort)>(m_reader, "SDT_OpenPort");
  const auto close = entry<decltype(::SDT_ClosePort)>(m_reader, "SDT_ClosePort");
  const auto sam = entry<decltype(::SDT_GetSAMStatus)>(m_reader, "SDT_GetSAMStatus");
  // Two calls fail and the third gets the real result. A failed open must not take the port, or
  // the third would answer 0x01 as an exclusive port does.
  rig.fail("SDT_OpenPort", 0x02, 2);
  QCOMPARE(open(1002), 0x02);
  QCOMPARE(open(1002), 0x02);
  QCOMPARE(open(1002), 0x90);
  rig.clearFailures();
  // Without a count the failure lasts until clearFailures(), as the two equal results show.
  rig.fail("SDT_GetSAMStatus", 0x60);
  QCOMPARE(sam(1002, 0), 0x60);
  QCOMPARE(sam(1002, 0), 0x60);
  rig.clearFailures();
  QCOMPARE(sam(1002, 0), 0x90);
  QCOMPARE(close(1002), 0x90);
}

void IdcardStandinsTest::malformedFailEntryKeepsTheRig_data() {
  QTest::addColumn<QByteArray>("failure");
  QTest::addColumn<QString>("error");
  QTest::newRow("result no number") << QByteArray(R"({"result": "x"})")
                                    << "fail.SDT_OpenPort.result: expected a number";
  // Zero is a number but not a positive one, so it gets a message of its own.
  QTest::newRow("no calls") << QByteArray(R"({"result": 2, "calls": 0})")
                            << "fail.SDT_OpenPort.calls: expected a positive number";
  QTest::newRow("calls no number") << QByteArray(R"({"calls": true})") << "fail.SDT_OpenPort.calls: expected a number";
}

void IdcardStandinsTest::malformedFailEntryKeepsTheRig() {
  QFETCH(QByteArray, failure);
  QFETCH(QString, error);
  const auto open = entry<decltype(::SDT_OpenPort)>(m_reader, "SDT_OpenPort");
  const auto close = entry<decltype(::SDT_ClosePort)>(m_reader, "SDT_ClosePort");
  const auto sam = entry<decltype(::SDT_GetSAMStatus)>(m_reader, "SDT_GetSAMStatus");
  // One file per row, so no row starts from the rig of the row before.
  const QString path = m_scratch.filePath(QStringLiteral("rig-%1.json").arg(QTest::currentDataTag()));
  const auto writeRig = [&path](const QByteArray& failures) {
    QFile file(path + ".new");
    QVERIFY(file.open(QIODevice::WriteOnly));
    // JSON has no hex numbers: 144 is 0x90, and 96 in the calls below is 0x60.
    file.write(R"({"vendorReaders": {"sdtapi": {"ports": {"1002": 144}}}, "fail": {)" + failures + "}}");
    file.close();
    QVERIFY(std::rename(QFile::encodeName(file.fileName()), QFile::encodeName(path)) == 0);
  };
  writeRig(R"("SDT_GetSAMStatus": {"result": 96})");
  qputenv("QUORL_RIG", QFile::encodeName(path));
  QCOMPARE(sam(1002, 0), 0x60);

  writeRig(R"("SDT_GetSAMStatus": {"result": 96}, "SDT_OpenPort": )" + failure);
  // The stand-in looks at the file again at a call 100 ms or more after its last look.
  const auto refusalTraced = [&] {
    sam(1002, 0);
    return readAll(m_scratch.filePath(QStringLiteral("trace.txt"))).contains(error.toUtf8());
  };
  QTRY_VERIFY2(refusalTraced(), qPrintable(error));
  QCOMPARE(sam(1002, 0), 0x60);  // the rig read before stays in force
  // Had the refused entry been taken over, the "no calls" row could answer 2 here.
  QCOMPARE(open(1002), 0x90);
  QCOMPARE(close(1002), 0x90);
  // The environment outlives this function, and later tests must not pick up this rig.
  qunsetenv("QUORL_RIG");
}

void IdcardStandinsTest::heldStepWaitsForRelease() {
  quorl::test::TestRig rig;
  rig.setVendorReader(QStringLiteral("sdtapi"), readerWithPorts({}));
  const auto hold = entry<decltype(::sdtSimHoldStep)>(m_reader, "sdtSimHoldStep");
  const auto waitHeld = entry<decltype(::sdtSimWaitHeld)>(m_reader, "sdtSimWaitHeld");
  const auto release = entry<decltype(::sdtSimReleaseStep)>(m_reader, "sdtSimReleaseStep");
  const auto open = entry<decltype(::SDT_OpenPort)>(m_reader, "SDT_OpenPort");
  // With no step held and no time to wait, the answer is 0 at once.
  QCOMPARE(waitHeld(0), 0);
  // Set before the call starts, or the open could run through without being held.
  hold("SDT_OpenPort");
  // The held call blocks its thread, so it needs one of its own. Without the async policy it might
  // run only at get(), and waitHeld() would wait in vain.
  auto call = std::async(std::launch::async, [open] { return open(1001); });
  QCOMPARE(waitHeld(5000), 1);
  release();
  QCOMPARE(call.get(), 0x01);  // no reader on any port
}

void IdcardStandinsTest::decoderTakesEitherSeparator_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<bool>("backslashes");
  QTest::addColumn<int>("interfaceNo");
  QTest::addColumn<int>("result");
  // A photo the decoder accepts: 628 bytes that begin with SWLT. The rows below break the
  // beginning or the length, and both give -2.
  QByteArray photo(628, '\x40');
  photo.replace(0, 4, "SWLT");
  QTest::newRow("slashes") << photo << false << 2 << 1;
  QTest::newRow("backslashes") << photo << true << 2 << 1;
  QTest::newRow("no photo") << QByteArray(628, 'x') << false << 2 << -2;
  QTest::newRow("cut short") << photo.left(300) << false << 2 << -2;
  QTest::newRow("unknown interface") << photo << false << 3 << -3;
  // Empty content means that no file is written at all.
  QTest::newRow("no file") << QByteArray() << false << 2 << -1;
}

void IdcardStandinsTest::decoderTakesEitherSeparator() {
  QFETCH(QByteArray, content);
  QFETCH(bool, backslashes);
  QFETCH(int, interfaceNo);
  QFETCH(int, result);
  // A folder for each row keeps a bitmap from an earlier row from passing as this row's result.
  const QString folder = m_scratch.filePath(QString::fromLatin1(QTest::currentDataTag()));
  QVERIFY(QDir().mkpath(folder));
  QString wltPath = folder + QStringLiteral("/zp.wlt");
  if (!content.isEmpty()) {
    QFile wlt(wltPath);
    QVERIFY(wlt.open(QIODevice::WriteOnly) && wlt.write(content) == content.size());
  }
  // Only the path handed to the decoder changes; the photo was written, and the bitmap is looked
  // for, under the path with slashes.
  if (backslashes)
    wltPath.replace(QLatin1Char('/'), QLatin1Char('\\'));
  const auto getBmp = entry<decltype(::GetBmp)>(m_decoder, "GetBmp");
  QCOMPARE(getBmp(QFile::encodeName(wltPath).constData(), interfaceNo), result);
  const auto bmp = quorl::bmp::read((folder + QStringLiteral("/zp.bmp")).toStdString());
  // A refused photo must leave no bitmap behind.
  QCOMPARE(bool(bmp), result == 1);
  if (bmp) {
    QCOMPARE(bmp->width, 102);
    QCOMPARE(bmp->height, 126);
    QCOMPARE(bmp->channels, 3);
    // The last pixel of the last row: row 125 of 126, column 101 of 102 at three bytes each. It
    // carries the photo's filler byte.
    QCOMPARE(int(bmp->row(125)[101 * 3]), 0x40);
  }
  // The trace keeps the path as it was passed, so backslashes stay backslashes.
  QCOMPARE(quorl::test::VendorTrace().calls(QStringLiteral("GetBmp")).last(),
           QStringLiteral("GetBmp(\"%1\", %2) = %3").arg(wltPath).arg(interfaceNo).arg(result));
}

void IdcardStandinsTest::onlyWaveImagesInMemoryPlay() {
  const auto play = entry<decltype(::PlaySoundA)>(m_sound, "PlaySoundA");
  const auto plays = entry<decltype(::winmmSimPlayCount)>(m_sound, "winmmSimPlayCount");
  const auto last = entry<decltype(::winmmSimLastSound)>(m_sound, "winmmSimLastSound");
  entry<decltype(::winmmSimClear)>(m_sound, "winmmSimClear")();
  // Before the first sound the result is -1, and null pointers are accepted.
  QCOMPARE(last(nullptr, nullptr, nullptr, nullptr), -1);

  QByteArray wave("RIFF");
  // Sizes are little-endian: 2a is 42 bytes, made of 4 for WAVE, 24 for the format chunk, 8 for
  // the data header and 6 of data.
  wave += QByteArray::fromHex("2a000000") + "WAVEfmt " +
          QByteArray::fromHex("10000000"
                              "0100"
                              "0200"
                              "44ac0000"
                              "10b10200"
                              "0400"
                              "1000") +
          "data" + QByteArray::fromHex("06000000") + QByteArray(6, '\0');
  QCOMPARE(play(wave.constData(), nullptr, winmm::kSndMemory | winmm::kSndAsync), 1);
  QCOMPARE(play(wave.constData(), nullptr, winmm::kSndAsync), 0);  // a name: no such sound here
  QCOMPARE(play("not a wave image, not at all", nullptr, winmm::kSndMemory), 0);
  // The two refused calls do not count as plays.
  QCOMPARE(plays(), 1);
  int rate = 0;
  int channels = 0;
  int bits = 0;
  int samples = 0;
  QCOMPARE(last(&rate, &channels, &bits, &samples), 0);
  QCOMPARE(rate, 44100);
  QCOMPARE(channels, 2);
  QCOMPARE(bits, 16);
  // Two channels of 16 bits make 4 bytes a sample, so the 6 data bytes hold one whole sample and
  // the other 2 are not counted.
  QCOMPARE(samples, 1);
}

QTEST_GUILESS_MAIN(IdcardStandinsTest)
#include "tst_idcard_standins.moc"
