// The fingerprint plug-in, loaded as a host loads it, over the simulated
// fingerprint module: opening the module, template and feature capture with
// their data and image, verification, and the faults it must not repeat.
#include "ZAZAPIt.h"
#include "callback_gate.h"
#include "callback_recorder.h"
#include "jx.h"
#include "plugin_api.h"
#include "plugin_library.h"
#include "standin_plugin_test.h"
#include "thread_creation_failure.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

#include <memory>
#include <thread>

using namespace quorl::plugin;
using quorl::test::CallbackRecorder;
using quorl::test::PluginLibrary;

namespace {

const QString kPlugin = QStringLiteral("biokey_reader");
const QString kVendor = QStringLiteral("libZAZAPIt.so");
const QString kReader = QStringLiteral("zazapit");  // the stand-in's module in the rig

using InitFn = int();
using CaptureFn = int(CardEventCallback, void*);
using DataFn = int(unsigned char*);
using ImageFn = JxImage*();

// A finger image: every pixel from `seed`, so two seeds give different fingers.
QByteArray finger(int seed) {
  QByteArray image(ZAZ_IMAGE_SIZE, '\0');
  // Values run from 0 to 250 and 251 is prime, so two different seeds below 251 differ at every
  // pixel. The value 0xFF never occurs, which the half-finger row of the verify test relies on.
  for (int i = 0; i < image.size(); ++i)
    image[i] = char((i * 7 + seed) % 251);
  return image;
}

// The open attempts, in order, as the stand-in traces them.
const QStringList kOpenAttempts = {"ZAZOpenDeviceEx(0, 0, 0, 2, 0)", "ZAZOpenDeviceEx(2, 0, 0, 2, 0)",
                                   "ZAZOpenDeviceEx(1, 0, 6, 2, 0)", "ZAZOpenDeviceEx(1, 0, 12, 2, 0)",
                                   "ZAZOpenDeviceEx(1, 0, 2, 2, 0)", "ZAZOpenDeviceEx(1, 0, 1, 2, 0)",
                                   "ZAZOpenDeviceEx(1, 0, 4, 2, 0)"};

// The export names and the event number that tell one capture mode from the other, so that one
// test body can serve both.
struct Mode {
  const char* start;
  const char* stop;
  const char* data;
  int event;
};
const Mode kTemplate{"GetBiokeyTemplate", "StopGetBiokeyTemplate", "GetBiokeyTemplateData", kEventBiokeyTemplate};
const Mode kFeature{"GetBiokeyFeature", "StopGetBiokeyFeature", "GetBiokeyFeatureData", kEventBiokeyFeature};

}  // namespace

// Tests steer the simulated module through the rig and watch it through the trace of vendor calls.
// The capture thread keeps reading the sensor while a capture is on, so a finger left in place is
// captured again and again until a stop or the last DeinitBiokey.
class BiokeyReaderTest : public quorl::test::StandinPluginTest {
  Q_OBJECT

 public:
  BiokeyReaderTest() : StandinPluginTest(kPlugin, kVendor, "DeinitBiokey") { }

 private slots:
  void exportsOnlyTheBiokeyFamily();
  void everyExportFailsWithoutAnInstance();
  void opensTheFirstSettingThatAnswers_data();
  void opensTheFirstSettingThatAnswers();
  void useCountKeepsOneModuleOpen();
  void capturesTemplatesAndFeatures_data();
  void capturesTemplatesAndFeatures();
  void oneThreadServesBothModes();
  void failedCaptureStepsLogTheVendorCode_data();
  void failedCaptureStepsLogTheVendorCode();
  void captureWithoutCallbackStoresNothing();
  void verifyReturnsTheModulesScore_data();
  void verifyReturnsTheModulesScore();
  void deinitThatCannotCloseKeepsTheInstance();
  void captureThatCannotStartItsThreadFails();
  void stopWithoutCaptureFails();
  void noCallbackAfterStopOrDeinitReturns_data();
  void noCallbackAfterStopOrDeinitReturns();

 private:
  // A module that cannot close would keep the instance.
  void beforeDeinit() override { fixture().rig().clearFailures(); }
  // Every hand-over file and the private folder went with the instance.
  void checkAfterTest() override { QCOMPARE(fixture().scratch().tempEntries(), QStringList()); }
  // Serves every export that takes nothing and returns int: init, deinit, both stops and verify.
  int call(const char* name) const { return fixture().plugin().entry<InitFn>(name)(); }
  // The recorder is handed over as the user pointer and called from the capture thread, so the
  // capture has to be stopped before the recorder goes out of scope.
  int capture(const Mode& mode, CallbackRecorder* recorder) const {
    return fixture().plugin().entry<CaptureFn>(mode.start)(CallbackRecorder::cardEvent, recorder);
  }
  // With a null buffer the export returns the size needed, or 1 when nothing has been captured.
  // With a buffer it copies the data and returns 0. Without an instance it returns -1.
  int data(const Mode& mode, unsigned char* buffer) const {
    return fixture().plugin().entry<DataFn>(mode.data)(buffer);
  }
  // The caller owns the image and must release it with jxReleaseImage. The result is null when no
  // capture is waiting to be taken.
  JxImage* takeImage() const { return fixture().plugin().entry<ImageFn>("GetBiokeyImage")(); }
  // Sets one key of the stand-in's module; an undefined value removes it.
  void setModule(const QString& key, const QJsonValue& value) const {
    fixture().rig().setVendorReaderKey(kReader, key, value);
  }
  // The image travels as hex text because the module's settings are JSON values.
  void layFinger(const QByteArray& image) const {
    setModule(QStringLiteral("finger"), QString::fromLatin1(image.toHex()));
  }
  void liftFinger() const { setModule(QStringLiteral("finger"), QJsonValue::Undefined); }
  // The function keeps giving this result until clearFailures is called.
  void forceResult(const char* function, int result) const { fixture().rig().fail(function, result); }
  // A rising count shows that the capture thread is running, and a steady one that it has ended.
  int sensorReads() const { return fixture().trace().count(QStringLiteral("ZAZGetImage")); }
  // Waits for further reads counted from now, for at most ten seconds, so reads from an earlier
  // capture do not count.
  bool waitForSensorReads(int reads) const {
    const int target = sensorReads() + reads;
    return QTest::qWaitFor([&] { return sensorReads() >= target; }, 10000);
  }
  QStringList log() const { return fixture().scratch().pluginLogMessages(); }
};

void BiokeyReaderTest::exportsOnlyTheBiokeyFamily() {
  // The lists must match exactly, so a helper that becomes visible by accident fails here just as
  // a missing export does.
  QCOMPARE(quorl::test::exportedFunctions(fixture().plugin().path()),
           QStringList({"BiokeyVerify", "DeinitBiokey", "GetBiokeyFeature", "GetBiokeyFeatureData", "GetBiokeyImage",
                        "GetBiokeyTemplate", "GetBiokeyTemplateData", "InitBiokey", "StopGetBiokeyFeature",
                        "StopGetBiokeyTemplate"}));
}

void BiokeyReaderTest::everyExportFailsWithoutAnInstance() {
  CallbackRecorder events;
  QCOMPARE(call("DeinitBiokey"), -1);
  for (const Mode& mode : {kTemplate, kFeature}) {
    QCOMPARE(capture(mode, &events), -1);
    QCOMPARE(call(mode.stop), -1);
    // The result is -1 here, while an instance that has captured nothing returns 1.
    QCOMPARE(data(mode, nullptr), -1);
  }
  QCOMPARE(takeImage(), nullptr);
  QCOMPARE(call("BiokeyVerify"), -1);
  // The calls must fail inside the plug-in, before the vendor library is reached.
  QCOMPARE(fixture().trace().calls(), QStringList());
}

void BiokeyReaderTest::opensTheFirstSettingThatAnswers_data() {
  QTest::addColumn<int>("deviceType");
  QTest::addColumn<int>("baudCode");
  QTest::addColumn<int>("attempts");
  // A failed USB try opens nothing that needs closing. Baud code 4 comes last, after codes 6, 12,
  // 2 and 1 each opened a port in vain, which makes four closes.
  QTest::addColumn<int>("closedPorts");  // serial tries that opened a port and found no module
  QTest::newRow("USB, device type 0") << 0 << 0 << 1 << 0;
  QTest::newRow("USB, device type 2") << 2 << 0 << 2 << 0;
  QTest::newRow("serial, baud code 6") << 1 << 6 << 3 << 0;
  QTest::newRow("serial, baud code 12") << 1 << 12 << 4 << 1;
  QTest::newRow("serial, baud code 4") << 1 << 4 << 7 << 4;
  // Device type -1 fits none of the seven settings, so all are tried and the five serial ones are
  // closed again.
  QTest::newRow("no module") << -1 << 0 << 7 << 5;
}

void BiokeyReaderTest::opensTheFirstSettingThatAnswers() {
  QFETCH(int, deviceType);
  QFETCH(int, baudCode);
  QFETCH(int, attempts);
  QFETCH(int, closedPorts);
  fixture().rig().setVendorReader(kReader, QJsonObject{{"deviceType", deviceType}, {"baudCode", baudCode}});
  const bool found = deviceType >= 0;
  QCOMPARE(call("InitBiokey"), found ? 0 : -1);

  // Cuts the result off each traced call and keeps the arguments, so the tries can be compared
  // with the expected list.
  QStringList tried;
  for (const QString& line : fixture().trace().calls("ZAZOpenDeviceEx"))
    tried << line.section(" = ", 0, 0);
  // Comparing with the start of the list checks both the order and that nothing is tried after the
  // first success.
  QCOMPARE(tried, kOpenAttempts.mid(0, attempts));
  QCOMPARE(fixture().trace().count("ZAZCloseDeviceEx"), closedPorts);
  // Each failed try is logged with the module's own code.
  QCOMPARE(log().filter("[4] (JXRbiokeyImpl::Init) ZAZOpenDeviceEx eror(1)").size(), found ? attempts - 1 : attempts);
  QVERIFY(log().contains(found ? "[1] (JXRbiokeyImpl::Init) init biokey success"
                               : "[1] (JXRbiokeyImpl::Init) init biokey failed"));
  // A failed InitBiokey must leave no instance behind, so there is nothing for DeinitBiokey to
  // give back.
  QCOMPARE(call("DeinitBiokey"), found ? 0 : -1);
  // Success adds exactly one close, for the module that was in use. After a failed init the count
  // stays as it was.
  QCOMPARE(fixture().trace().count("ZAZCloseDeviceEx"), closedPorts + (found ? 1 : 0));
  if (found)
    QVERIFY(log().contains("[1] (JXRbiokeyImpl::Deinit) deinit biokey success"));
}

void BiokeyReaderTest::useCountKeepsOneModuleOpen() {
  QCOMPARE(call("InitBiokey"), 0);
  QCOMPARE(call("InitBiokey"), 0);
  QCOMPARE(call("DeinitBiokey"), 0);
  CallbackRecorder events;
  layFinger(finger(1));
  QCOMPARE(capture(kTemplate, &events), 0);  // the instance is still there
  QVERIFY(events.waitForCount(1));
  QCOMPARE(call("DeinitBiokey"), 0);
  QCOMPARE(call("DeinitBiokey"), -1);
  // Two InitBiokey calls share one module: it is opened by the first and closed only by the last
  // DeinitBiokey.
  QCOMPARE(fixture().trace().count("ZAZOpenDeviceEx"), 1);
  QCOMPARE(fixture().trace().count("ZAZCloseDeviceEx"), 1);
  const QStringList lines = log().filter("(JXRbiokeyImpl::Deinit)");
  // These four lines have to come first and in this order among the Deinit lines. Their exact text
  // is part of what the test fixes.
  QCOMPARE(lines.mid(0, 4), QStringList({"[1] (JXRbiokeyImpl::Deinit)111", "[1] (JXRbiokeyImpl::Deinit)222",
                                         "[1] (JXRbiokeyImpl::Deinit)333", "[1] (JXRbiokeyImpl::Deinit)4444"}));
}

void BiokeyReaderTest::capturesTemplatesAndFeatures_data() {
  QTest::addColumn<bool>("templateMode");
  QTest::addColumn<QString>("handOverFile");
  QTest::addColumn<QStringList>("moduleSteps");
  QTest::addColumn<QString>("successLine");
  QTest::addColumn<QStringList>("startLines");  // up to the capture thread's first line
  // ZAZGenChar gets 1 as its last argument for a template and 2 for a feature. Only the template
  // is then stored and loaded back.
  QTest::newRow("template") << true << "ZAZFinger_Template.bmp"
                            << QStringList({"ZAZGenChar(H, -1, 1) = 0", "ZAZStoreChar(H, -1, 1, 0) = 0",
                                            "ZAZLoadChar(H, -1, 1, 0) = 0"})
                            << "[4] (JXRbiokeyImpl::GetBiokeyTemplFun) success,ImgLen= 73728"
                            << QStringList({"[4] (JXRbiokeyImpl::ThreadFunc) thread begin"});
  // The feature's success line has two spaces after the bracket where the template's has one, and
  // the comparison is exact.
  QTest::newRow("feature") << false << "ZAZFinger_Feature.bmp" << QStringList({"ZAZGenChar(H, -1, 2) = 0"})
                           << "[4] (JXRbiokeyImpl::GetBiokeyFeatureFun)  success,ImgLen= 73728"
                           << QStringList({"[4] (JXRbiokeyImpl::GetFeature) GetFeature begin",
                                           "[4] (JXRbiokeyImpl::GetFeature) GetFeature begin00",
                                           "[4] (JXRbiokeyImpl::ThreadFunc) thread begin"});
}

void BiokeyReaderTest::capturesTemplatesAndFeatures() {
  QFETCH(bool, templateMode);
  QFETCH(QString, handOverFile);
  QFETCH(QStringList, moduleSteps);
  QFETCH(QString, successLine);
  QFETCH(QStringList, startLines);
  const Mode& mode = templateMode ? kTemplate : kFeature;
  QCOMPARE(call("InitBiokey"), 0);
  // With no capture the size is 1, the closing zero byte alone.
  QCOMPARE(data(mode, nullptr), 1);  // nothing captured yet
  CallbackRecorder events;
  const int linesBefore = log().size();
  // The capture starts with no finger on the sensor, so the start lines can be checked before
  // lines from a capture mix in with them.
  QCOMPARE(capture(mode, &events), 0);
  // The last start line is written by the capture thread, possibly after the call has returned, so
  // the test waits for it.
  QTRY_VERIFY(log().size() >= linesBefore + startLines.size());
  QCOMPARE(log().mid(linesBefore, startLines.size()), startLines);
  const QByteArray image = finger(3);
  layFinger(image);
  QVERIFY(events.waitForCount(1));
  QCOMPARE(events.events().first().event, mode.event);
  QCOMPARE(events.events().first().user, static_cast<void*>(&events));
  // The callback runs on the capture thread, not on the one that started the capture.
  QVERIFY(events.events().first().thread != std::this_thread::get_id());
  // Stopped before the results are read. The finger is still in place, and another capture would
  // supply a new image, so the later check that the image is gone could fail.
  QCOMPARE(call(mode.stop), 0);

  // The data: the image bytes and one zero byte.
  QCOMPARE(data(mode, nullptr), ZAZ_IMAGE_SIZE + 1);
  // One byte longer than the data and filled with 0xAA. If the last byte is unchanged, the export
  // wrote the image and its zero byte and nothing beyond.
  QByteArray copied(ZAZ_IMAGE_SIZE + 2, '\xAA');
  QCOMPARE(data(mode, reinterpret_cast<unsigned char*>(copied.data())), 0);
  QCOMPARE(copied.left(ZAZ_IMAGE_SIZE), image);
  QCOMPARE(copied.mid(ZAZ_IMAGE_SIZE), QByteArray("\0\xAA", 2));

  // The image, once per capture.
  JxImage* taken = takeImage();
  QVERIFY(taken);
  QCOMPARE(jxGetImageProperty(taken, JX_IMAGE_WIDTH), ZAZ_IMAGE_WIDTH);
  QCOMPARE(jxGetImageProperty(taken, JX_IMAGE_HEIGHT), ZAZ_IMAGE_HEIGHT);
  QCOMPARE(jxGetImageProperty(taken, JX_IMAGE_CHANNELS), 1);
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(jxGetImageData(taken)), ZAZ_IMAGE_SIZE), image);
  // The image was handed over to the test, so the test releases it. The next request must find
  // none, although the data can be read repeatedly.
  jxReleaseImage(taken);
  QCOMPARE(takeImage(), nullptr);

  // What the module was asked, and the hand-over file: in a private folder, gone after use.
  const QStringList calls = fixture().trace().calls();
  const int written = calls.indexOf(QRegularExpression("^ZAZImgData2BMP\\(.*\\) = 0$"));
  // The calls that opened the module and read the sensor come first in the trace, so a right match
  // cannot be at index 0. A result of -1 means that no file was written.
  QVERIFY(written > 0);
  // The module steps must follow directly after the file was written, with no other vendor call
  // between them.
  QStringList steps = calls.mid(written + 1, moduleSteps.size());
  // The handle's value is not fixed, so its digits are replaced by H before the comparison.
  steps.replaceInStrings(QRegularExpression("^(\\w+)\\(\\d+, "), "\\1(H, ");  // H: the module handle
  QCOMPARE(steps, moduleSteps);
  const QString path = calls[written].section('(', 1).section(')', 0, 0);
  const QFileInfo file(path);
  QCOMPARE(file.fileName(), handOverFile);
  // The file's folder must lie directly below the temporary folder: the file's parent is the
  // private folder, and that folder's parent is the temporary one.
  QCOMPARE(QFileInfo(file.absolutePath()).absolutePath(), fixture().scratch().tempFolder());
  struct stat folder { };
  QCOMPARE(::stat(QFile::encodeName(file.absolutePath()).constData(), &folder), 0);
  // Only the owner may read, write or enter the folder, which matters because the file in it is a
  // fingerprint image.
  QCOMPARE(folder.st_mode & 0777, 0700u);
  // The instance is still alive here, so its folder exists while the file must already be gone.
  QVERIFY(!file.exists());
  QVERIFY(log().contains(successLine));
}

void BiokeyReaderTest::oneThreadServesBothModes() {
  QCOMPARE(call("InitBiokey"), 0);
  CallbackRecorder templates, features;
  layFinger(finger(5));
  QCOMPARE(capture(kTemplate, &templates), 0);
  // The second start joins the running capture. Both recorders must then keep receiving events
  // from the same thread.
  QCOMPARE(capture(kFeature, &features), 0);
  QVERIFY(templates.waitForCount(2));
  QVERIFY(features.waitForCount(2));
  QCOMPARE(call("StopGetBiokeyTemplate"), 0);  // ends the one thread: both modes stop
  // The number of events of its own kind equals the total, so neither recorder received an event
  // meant for the other mode.
  QCOMPARE(templates.count(kEventBiokeyTemplate), templates.count());
  QCOMPARE(features.count(kEventBiokeyFeature), features.count());
  const std::thread::id worker = templates.events().first().thread;
  for (const auto& recorder : {&templates, &features})
    for (const quorl::test::RecordedEvent& event : recorder->events())
      QCOMPARE(event.thread, worker);
  const int reads = sensorReads();
  // The template stop has already ended the shared thread, so this stop has nothing to end and
  // reports -1.
  QCOMPARE(call("StopGetBiokeyFeature"), -1);
  QCOMPARE(sensorReads(), reads);

  // The feature mode stayed on: a new template capture brings both back.
  templates.clear();
  // Cleared so that the waits below can be met only by callbacks of the new capture.
  features.clear();
  QCOMPARE(capture(kTemplate, &templates), 0);
  QVERIFY(templates.waitForCount(1));
  QVERIFY(features.waitForCount(1));
  // It works the other way round too: the feature stop ends the thread that the template start
  // created.
  QCOMPARE(call("StopGetBiokeyFeature"), 0);
}

void BiokeyReaderTest::failedCaptureStepsLogTheVendorCode_data() {
  QTest::addColumn<bool>("templateMode");
  QTest::addColumn<QByteArray>("failingCall");
  QTest::addColumn<QString>("logLine");
  const QString templ = QStringLiteral("[4] (JXRbiokeyImpl::GetBiokeyTemplFun) ");
  const QString feature = QStringLiteral("[4] (JXRbiokeyImpl::GetBiokeyFeatureFun) ");
  // The 9 is the code that the test forces on the failing call, so the log must carry the vendor's
  // own result.
  const QString error = QStringLiteral(" eror(9)");
  QTest::newRow("template: upload") << true << QByteArray("ZAZUpImage") << templ + "ZAZUpImage" + error;
  QTest::newRow("template: BMP file") << true << QByteArray("ZAZImgData2BMP") << templ + "ZAZImgData2BMP" + error;
  QTest::newRow("template: generate") << true << QByteArray("ZAZGenChar") << templ + "ZAZGenChar" + error;
  QTest::newRow("template: store") << true << QByteArray("ZAZStoreChar") << templ + "ZAZStoreChar" + error;
  QTest::newRow("template: load") << true << QByteArray("ZAZLoadChar") << templ + "ZAZLoadChar" + error;
  QTest::newRow("feature: upload") << false << QByteArray("ZAZUpImage") << feature + "ZAZUpImage" + error;
  QTest::newRow("feature: generate") << false << QByteArray("ZAZGenChar") << feature + "ZAZGenChar" + error;
}

void BiokeyReaderTest::failedCaptureStepsLogTheVendorCode() {
  QFETCH(bool, templateMode);
  QFETCH(QByteArray, failingCall);
  QFETCH(QString, logLine);
  const Mode& mode = templateMode ? kTemplate : kFeature;
  QCOMPARE(call("InitBiokey"), 0);
  // Set before the capture starts, so that no pass can succeed first and leave data behind.
  forceResult(failingCall, 9);
  layFinger(finger(7));
  CallbackRecorder events;
  QCOMPARE(capture(mode, &events), 0);
  // Two further reads are needed because the step that fails comes after a read. The second read
  // can only begin when the first pass is over, so the failure has happened and been logged by
  // then.
  QVERIFY(waitForSensorReads(2));
  QCOMPARE(call(mode.stop), 0);
  QCOMPARE(events.count(), 0);
  // A size of 1 shows that the failed pass stored nothing, even when the fault came late, as in
  // the load row.
  QCOMPARE(data(mode, nullptr), 1);
  QCOMPARE(takeImage(), nullptr);
  QVERIFY2(log().contains(logLine), qPrintable(log().join('\n')));

  // The next finger after the failure is captured.
  fixture().rig().clearFailures();
  QCOMPARE(capture(mode, &events), 0);
  QVERIFY(events.waitForCount(1));
  // The finger stays on the sensor: stopped here, no capture calls the recorder once it is gone.
  QCOMPARE(call(mode.stop), 0);
}

void BiokeyReaderTest::captureWithoutCallbackStoresNothing() {
  QCOMPARE(call("InitBiokey"), 0);
  layFinger(finger(2));
  // A null callback is accepted and the capture runs, but its result is dropped.
  QCOMPARE(fixture().plugin().entry<CaptureFn>("GetBiokeyTemplate")(nullptr, nullptr), 0);
  // ZAZLoadChar is the last module step of a template pass. A second one proves that the first
  // pass went right through, so the checks below do not merely come too early.
  QTRY_VERIFY(fixture().trace().count("ZAZLoadChar") >= 2);  // the captures ran
  QCOMPARE(call("StopGetBiokeyTemplate"), 0);
  QCOMPARE(data(kTemplate, nullptr), 1);
  QCOMPARE(takeImage(), nullptr);
}

void BiokeyReaderTest::verifyReturnsTheModulesScore_data() {
  QTest::addColumn<QByteArray>("templateFinger");  // empty: no capture
  QTest::addColumn<QByteArray>("featureFinger");
  QTest::addColumn<int>("matchResult");
  QTest::addColumn<int>("score");
  QByteArray half = finger(1);
  // The filler 0xFF does not occur in the pattern, so the first half differs at every pixel and
  // the second half is equal, which gives a score of 50.
  half.replace(0, ZAZ_IMAGE_SIZE / 2, QByteArray(ZAZ_IMAGE_SIZE / 2, '\xFF'));
  QTest::newRow("same finger") << finger(1) << finger(1) << 0 << 100;
  QTest::newRow("half the finger") << finger(1) << half << 0 << 50;
  // Verifying without any capture is not an error: the score is 0, while -1 is kept for a failing
  // module.
  QTest::newRow("nothing captured") << QByteArray() << QByteArray() << 0 << 0;
  QTest::newRow("the module fails") << finger(1) << finger(1) << 9 << -1;
}

void BiokeyReaderTest::verifyReturnsTheModulesScore() {
  QFETCH(QByteArray, templateFinger);
  QFETCH(QByteArray, featureFinger);
  QFETCH(int, matchResult);
  QFETCH(int, score);
  QCOMPARE(call("InitBiokey"), 0);
  // Template first, then feature, each captured and stopped on its own, so that the two can come
  // from different fingers.
  const std::pair<const Mode*, QByteArray> captures[] = {{&kTemplate, templateFinger}, {&kFeature, featureFinger}};
  for (const auto& [mode, image] : captures) {
    if (image.isEmpty())
      continue;
    layFinger(image);
    // A recorder for each capture. The stop at the end of the pass comes before it is destroyed,
    // so the thread cannot call into a dead one.
    CallbackRecorder events;
    QCOMPARE(capture(*mode, &events), 0);
    QVERIFY(events.waitForCount(1));
    QCOMPARE(call(mode->stop), 0);
  }
  // The sensor is empty during the comparison, so the score has to come from the two stored
  // captures.
  liftFinger();
  // A result of 0 leaves the module's own score in place, as the rows that expect 100 and 50 show.
  // The value 9 makes the match fail.
  forceResult("ZAZMatch", matchResult);
  QCOMPARE(call("BiokeyVerify"), score);
  if (matchResult != 0)
    QVERIFY(log().contains(QStringLiteral("[4] (JXRbiokeyImpl::BiokeyVerify) ZAZMatch eror(%1)").arg(matchResult)));
}

void BiokeyReaderTest::deinitThatCannotCloseKeepsTheInstance() {
  QCOMPARE(call("InitBiokey"), 0);
  layFinger(finger(4));
  CallbackRecorder events;
  QCOMPARE(capture(kTemplate, &events), 0);
  QVERIFY(events.waitForCount(1));
  // The last DeinitBiokey now fails at closing the module. It must return -1 and keep the use, so
  // that the host can try again.
  forceResult("ZAZCloseDeviceEx", 5);
  QCOMPARE(call("DeinitBiokey"), -1);
  QVERIFY(log().contains("[1] (JXRbiokeyImpl::Deinit) ZAZCloseDeviceEx eror(5)"));

  // Still whole: the data is there and the module captures again.
  QCOMPARE(data(kTemplate, nullptr), ZAZ_IMAGE_SIZE + 1);
  // Drops the callbacks from before the failed DeinitBiokey, so the wait proves that the module
  // really captures again.
  events.clear();
  QCOMPARE(capture(kTemplate, &events), 0);
  QVERIFY(events.waitForCount(1));
  QCOMPARE(call("StopGetBiokeyTemplate"), 0);

  fixture().rig().clearFailures();
  // The use kept by the failed call is given back here. The following -1 shows that the failure
  // did not leave an extra one.
  QCOMPARE(call("DeinitBiokey"), 0);
  QCOMPARE(call("DeinitBiokey"), -1);
}

void BiokeyReaderTest::captureThatCannotStartItsThreadFails() {
  QCOMPARE(call("InitBiokey"), 0);
  CallbackRecorder templates, features;
  {
    // Threads are refused only while this object lives. The block ends before the feature capture
    // below, which needs its thread.
    quorl::test::ThreadCreationFailure failure;
    QCOMPARE(capture(kTemplate, &templates), -1);
    // One refusal means one attempt: the plug-in does not try again to create the thread.
    QCOMPARE(failure.refused(), 1);
  }
  QCOMPARE(call("StopGetBiokeyTemplate"), -1);
  // The failed start left the template mode off: a feature capture runs alone.
  layFinger(finger(6));
  QCOMPARE(capture(kFeature, &features), 0);
  // Two callbacks cover at least one complete pass after the first, enough for a template mode
  // left on by mistake to show itself.
  QVERIFY(features.waitForCount(2));
  QCOMPARE(call("StopGetBiokeyFeature"), 0);
  QCOMPARE(templates.count(), 0);
  // ZAZStoreChar belongs to the template steps alone, so a count of 0 shows that no template pass
  // ran, even one without a callback.
  QCOMPARE(fixture().trace().count("ZAZStoreChar"), 0);
}

void BiokeyReaderTest::stopWithoutCaptureFails() {
  QCOMPARE(call("InitBiokey"), 0);
  // An instance exists but no capture thread, and a stop then reports failure instead of passing
  // quietly.
  QCOMPARE(call("StopGetBiokeyTemplate"), -1);
  QCOMPARE(call("StopGetBiokeyFeature"), -1);
}

void BiokeyReaderTest::noCallbackAfterStopOrDeinitReturns_data() {
  QTest::addColumn<QByteArray>("stop");
  QTest::newRow("StopGetBiokeyTemplate") << QByteArray("StopGetBiokeyTemplate");
  // DeinitBiokey is called here with the capture still on, so it has to end the thread by itself.
  QTest::newRow("DeinitBiokey") << QByteArray("DeinitBiokey");
}

void BiokeyReaderTest::noCallbackAfterStopOrDeinitReturns() {
  QFETCH(QByteArray, stop);
  QCOMPARE(call("InitBiokey"), 0);
  CallbackRecorder events;
  // Holds the recorder's callback so that the stop is certain to arrive while the capture thread
  // is inside it.
  quorl::test::CallbackGate gate(events);
  layFinger(finger(8));
  QCOMPARE(capture(kTemplate, &events), 0);
  // Lifted while the first capture's callback is held: any later callback could only come after
  // the stop, whenever the stop takes effect.
  gate.waitUntilHeld();
  liftFinger();
  // The stop is called while the callback is still held. It must wait and return only after the
  // callback has, because a host may free the user pointer as soon as the stop returns.
  const auto outcome = gate.stopWhileHeld([&] { return call(stop); });
  QVERIFY(outcome.waitedForCallback);
  QCOMPARE(outcome.result, 0);
  QVERIFY(outcome.callbackReturnedFirst);
  // Taken after the stop has returned. The thread must have ended by then, so the count may not
  // rise during the wait below.
  const int reads = sensorReads();
  QTest::qWait(100);  // several capture passes: a thread still running would read the sensor
  QCOMPARE(events.count(), 1);
  QCOMPARE(sensorReads(), reads);
  // The module is closed after the capture thread's last vendor call, so the close must be the
  // final entry in the trace.
  if (stop == "DeinitBiokey")
    QVERIFY(fixture().trace().calls().last().startsWith("ZAZCloseDeviceEx("));
}

QTEST_GUILESS_MAIN(BiokeyReaderTest)
#include "tst_biokey_reader.moc"
