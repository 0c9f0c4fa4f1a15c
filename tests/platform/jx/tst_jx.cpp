// The core library stand-in: the daily plug-in log and the image object.
#include "bmp_file.h"
#include "jx.h"
#include "scratch_environment.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

using quorl::test::ScratchEnvironment;

namespace {

// Exercises the jx interface from outside: the log lines it writes, and images that are loaded,
// created, edited in place and turned into bitmaps. Tests that touch the disk create a
// ScratchEnvironment first and work in its folders. craftBmp builds file bytes by hand and
// writeFile stores them, so the loader is checked against input that did not come from quorl::bmp;
// one round trip pairs it with that writer. Handles sit in unique_ptrs whose deleters call the
// matching release function, so a failed check, which returns from the test early, still gives
// them back.
struct ImageDeleter {
  void operator()(JxImage* image) const { jxReleaseImage(image); }
};
using ImagePtr = std::unique_ptr<JxImage, ImageDeleter>;
struct BitmapDeleter {
  void operator()(JxBitmap* bitmap) const { jxDeleteBitmap(bitmap); }
};
using BitmapPtr = std::unique_ptr<JxBitmap, BitmapDeleter>;

// Shifts the bytes out lowest first, so the result doesn't depend on the host's byte order: 54 in
// 4 bytes becomes 36 00 00 00. Bytes above the requested count are dropped, and the count must
// stay within the 4 bytes of the value.
void putLe(QByteArray& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.append(char(value >> (8 * i)));
}

// A BMP file as a foreign program would write it. `pixel(x, y)` gives the
// blue, green, red of a pixel (top row is y 0); 8-bit files store the blue
// value as the palette index.
QByteArray craftBmp(int width, int height, int bits, bool topDown, bool greyPalette, uint32_t compression = 0) {
  // BMP rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
  // gives 4 units, so 16 bytes for 15 bytes of colour.
  const int row = ((width * bits + 31) / 32) * 4;
  const int palette = bits == 8 ? 256 * 4 : 0;
  QByteArray out("BM");
  // The two headers take 14 + 40 = 54 bytes, and an 8-bit file adds 1024 bytes of palette before
  // its pixels. A 5 x 3 file of 24 bits is 54 + 48 = 102 bytes long.
  putLe(out, 54 + palette + row * height, 4);
  putLe(out, 0, 4);
  putLe(out, 54 + palette, 4);
  putLe(out, 40, 4);
  putLe(out, uint32_t(width), 4);
  // A negative height marks rows stored from the top; the cast keeps its two's complement bits, so
  // -3 is written as FD FF FF FF.
  putLe(out, uint32_t(topDown ? -height : height), 4);
  putLe(out, 1, 2);
  putLe(out, uint32_t(bits), 2);
  putLe(out, compression, 4);
  putLe(out, uint32_t(row * height), 4);
  // Fills the rest of the 40-byte header. The zero in its colour count means a full palette, 256
  // entries at 8 bits.
  out.append(16, '\0');
  // Entries are stored blue, green, red, spare. Entry 21 is 15 15 15 00 in the grey palette and 15
  // 00 EA 00 in the colour one, where red runs against blue, so swapped channels show up.
  for (int i = 0; i < palette / 4; ++i)
    putLe(out, greyPalette ? uint32_t(i | i << 8 | i << 16) : uint32_t(i | (255 - i) << 16), 4);
  for (int r = 0; r < height; ++r) {
    // In a bottom-up file the first stored row is the lowest one: with height 3, r = 0 holds y =
    // 2.
    const int y = topDown ? r : height - 1 - r;
    QByteArray line;
    for (int x = 0; x < width; ++x) {
      // Each value depends on the position, so a flipped or shifted image fails: pixel (4, 2) is
      // 42, 102, 204. Blue identifies the pixel alone as long as the height is at most 10.
      const char b = char(10 * x + y), g = char(100 + y), red = char(200 + x);
      if (bits == 8)
        line.append(b);
      else
        line.append(b).append(g).append(red);
      // The fourth byte is neither 0 nor a colour used here; a loader that took it for colour
      // would shift the pixels after it.
      if (bits == 32)
        line.append(char(0x7F));
    }
    // Pads the row or cuts it to the size the header promises. The 16-bit case needs the cut: 4
    // pixels put 12 bytes in the line, but its row is 8. Padding gets no set value, so comparisons
    // must stay on the pixel bytes.
    line.resize(row);
    out.append(line);
  }
  return out;
}

// Returns a null string if the file can't be opened. The bytes are flushed when the local QFile is
// destroyed, before the caller sees the path. The name is fixed, so a second call for the same
// folder replaces the first file.
QString writeFile(const QString& folder, const QByteArray& bytes) {
  const QString path = folder + "/image.bmp";
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return {};
  file.write(bytes);
  return path;
}

}  // namespace

// Qt Test runs the private slots in order of declaration; a slot ending in _data supplies the rows
// for the slot with the same stem.
class JxTest : public QObject {
  Q_OBJECT

 private slots:
  void writeInfoAppendsOneLinePerCall_data();
  void writeInfoAppendsOneLinePerCall();
  void writeInfoKeepsConcurrentLinesWhole();
  void writeInfoFailsWhenTheLogFolderCannotBeMade();
  void loadImageReadsEveryLayout_data();
  void loadImageReadsEveryLayout();
  void loadImageRefusesBadFiles_data();
  void loadImageRefusesBadFiles();
  void writtenBmpReadsBack_data();
  void writtenBmpReadsBack();
  void bitmapShowsPixelsEditedInPlace();
  void createImageCopiesOneChannelPixels();
  void createImageRefusesBadArguments();
  void nullHandlesAreRefused();
};

void JxTest::writeInfoAppendsOneLinePerCall_data() {
  QTest::addColumn<int>("level");
  QTest::addColumn<QByteArray>("message");
  QTest::addColumn<QByteArray>("expected");
  QTest::newRow("plain") << 4 << QByteArray("Init reader Success")
                         << QByteArray("(JXRreaderImpl::Init) Init reader Success");
  QTest::newRow("trailing CRLF") << 1 << QByteArray("load library failed\r\n")
                                 << QByteArray("(JXRreaderImpl::Init) load library failed");
  // Inside a message CR and LF each turn into one space, hence the two spaces; at the end of a
  // message they vanish.
  QTest::newRow("inner newline") << 2 << QByteArray("two\r\nparts") << QByteArray("(JXRreaderImpl::Init) two  parts");
}

void JxTest::writeInfoAppendsOneLinePerCall() {
  QFETCH(int, level);
  QFETCH(QByteArray, message);
  QFETCH(QByteArray, expected);
  ScratchEnvironment scratch;
  QCOMPARE(jxWriteInfo(level, "(%s) %s", "JXRreaderImpl::Init", message.constData()), 0);
  // A second call shows that the file is appended to and that the first line was properly ended.
  QCOMPARE(jxWriteInfo(4, "%s", "second"), 0);

  QFile file(scratch.configFolder() + "/Quorl/Log/" + QDate::currentDate().toString("yyyy-MM-dd") + ".log");
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  QCOMPARE(lines.size(), 3);  // two lines and the empty rest after the last newline
  // Only the end is compared, because the line starts with fields that change from run to run.
  QVERIFY(lines[0].endsWith(" " + expected));
  QVERIFY(lines[0].contains(QByteArray(" [") + QByteArray::number(level) + "] "));
  QVERIFY(lines[1].endsWith(" second"));
  // The log must be closed to the group and to others.
  QVERIFY((file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)) == 0);
}

void JxTest::writeInfoKeepsConcurrentLinesWhole() {
  ScratchEnvironment scratch;
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  std::vector<std::thread> writers;
  // The lambda takes t by value, since the loop changes it while the threads are running.
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        jxWriteInfo(4, "(writer %d) line %d %s", t, i, "padding-padding-padding-padding-padding");
    });
  // All writers must be done before the log is read, and destroying a thread that was not joined
  // would end the process.
  for (std::thread& writer : writers)
    writer.join();
  const QList<QByteArray> lines = scratch.pluginLog().split('\n');
  QCOMPARE(lines.size(), kThreads * kLines + 1);
  // Anchored at both ends, so two lines run together or one cut short can't match. The order of
  // lines is left open. The single \d for the writer limits kThreads to 10.
  const QRegularExpression whole(
      R"(^\S+ \S+ \[4\] \d+:\d+ \(writer \d\) line \d+ padding-padding-padding-padding-padding$)");
  for (int i = 0; i < kThreads * kLines; ++i)
    QVERIFY2(whole.match(QString::fromUtf8(lines[i])).hasMatch(), lines[i].constData());
}

void JxTest::writeInfoFailsWhenTheLogFolderCannotBeMade() {
  ScratchEnvironment scratch;
  // A plain file in the place of the folder makes its creation fail even for a privileged user,
  // which removed permissions would not.
  QFile blocker(scratch.configFolder() + "/Quorl");
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QCOMPARE(jxWriteInfo(4, "%s", "nowhere"), -1);
}

void JxTest::loadImageReadsEveryLayout_data() {
  QTest::addColumn<int>("bits");
  QTest::addColumn<bool>("topDown");
  QTest::addColumn<bool>("greyPalette");
  QTest::addColumn<int>("channels");
  QTest::newRow("24 bits, bottom-up") << 24 << false << false << 3;
  QTest::newRow("24 bits, top-down") << 24 << true << false << 3;
  QTest::newRow("32 bits") << 32 << false << false << 3;
  QTest::newRow("8 bits, grey palette") << 8 << false << true << 1;
  // An 8-bit image keeps one channel only if its palette is grey; otherwise each index is expanded
  // to three channels.
  QTest::newRow("8 bits, colour palette") << 8 << true << false << 3;
}

void JxTest::loadImageReadsEveryLayout() {
  QFETCH(int, bits);
  QFETCH(bool, topDown);
  QFETCH(bool, greyPalette);
  QFETCH(int, channels);
  ScratchEnvironment scratch;
  constexpr int kWidth = 5, kHeight = 3;  // odd width: rows are padded
  const QString path = writeFile(scratch.root(), craftBmp(kWidth, kHeight, bits, topDown, greyPalette));
  ImagePtr image(jxLoadImage(path.toLocal8Bit().constData(), 0));
  QVERIFY(image);
  QCOMPARE(jxGetImageProperty(image.get(), JX_IMAGE_WIDTH), kWidth);
  QCOMPARE(jxGetImageProperty(image.get(), JX_IMAGE_HEIGHT), kHeight);
  QCOMPARE(jxGetImageProperty(image.get(), JX_IMAGE_CHANNELS), channels);
  const int stride = jxGetImageProperty(image.get(), JX_IMAGE_BYTES_PER_ROW);
  // The row size may be larger than the pixels need, so every access below goes through stride.
  // Here 15 bytes of colour need at least 16.
  QVERIFY(stride >= kWidth * channels && stride % 4 == 0);
  const unsigned char* pixels = jxGetImageData(image.get());
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const unsigned char* p = pixels + y * stride + x * channels;
      const int index = 10 * x + y;
      if (bits == 8 && greyPalette) {
        QCOMPARE(int(p[0]), index);
      } else if (bits == 8) {
        QCOMPARE(int(p[0]), index);
        QCOMPARE(int(p[2]), 255 - index);
      } else {
        QCOMPARE(int(p[0]), index);
        QCOMPARE(int(p[1]), 100 + y);
        QCOMPARE(int(p[2]), 200 + x);
      }
    }
}

void JxTest::loadImageRefusesBadFiles_data() {
  QTest::addColumn<QByteArray>("bytes");
  const QByteArray good = craftBmp(4, 4, 24, false, false);
  QTest::newRow("empty file") << QByteArray();
  // At 66 bytes this is longer than both headers, so its length alone is no ground for refusal.
  QTest::newRow("not a BMP") << QByteArray("GIF89a").append(60, '\0');
  QTest::newRow("truncated pixels") << good.left(good.size() - 10);
  QTest::newRow("compressed") << craftBmp(4, 4, 8, false, true, 1);
  QTest::newRow("16 bits") << craftBmp(4, 4, 16, false, false);
  QByteArray huge = good;
  // Bytes 18 to 21 hold the width, here 0x0FFFFFFF. It is positive as an int, but 268435455 * 24
  // bits no longer fits in 32 bits.
  huge[18] = char(0xFF), huge[19] = char(0xFF), huge[20] = char(0xFF), huge[21] = char(0x0F);
  QTest::newRow("huge width") << huge;
  QByteArray zero = good;
  zero[22] = zero[23] = zero[24] = zero[25] = 0;
  QTest::newRow("zero height") << zero;
}

void JxTest::loadImageRefusesBadFiles() {
  QFETCH(QByteArray, bytes);
  ScratchEnvironment scratch;
  const QString path = writeFile(scratch.root(), bytes);
  QVERIFY(!jxLoadImage(path.toLocal8Bit().constData(), 0));
  QVERIFY(!jxLoadImage((scratch.root() + "/missing.bmp").toLocal8Bit().constData(), 0));
}

void JxTest::writtenBmpReadsBack_data() {
  QTest::addColumn<int>("channels");
  QTest::newRow("grey") << 1;
  QTest::newRow("colour") << 3;
}

void JxTest::writtenBmpReadsBack() {
  QFETCH(int, channels);
  ScratchEnvironment scratch;
  // Seven pixels take 7 or 21 bytes, neither a multiple of 4, so both row layouts need padding.
  quorl::bmp::Pixels written = quorl::bmp::Pixels::blank(7, 2, channels);
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 7 * channels; ++i)
      written.row(y)[i] = static_cast<unsigned char>(y * 50 + i);
  const std::string path = (scratch.root() + "/written.bmp").toStdString();
  QVERIFY(quorl::bmp::write(path, written));
  ImagePtr image(jxLoadImage(path.c_str(), 0));
  QVERIFY(image);
  QCOMPARE(jxGetImageProperty(image.get(), JX_IMAGE_CHANNELS), channels);
  const int stride = jxGetImageProperty(image.get(), JX_IMAGE_BYTES_PER_ROW);
  for (int y = 0; y < 2; ++y)
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(jxGetImageData(image.get())) + y * stride, 7 * channels),
             QByteArray(reinterpret_cast<const char*>(written.row(y)), 7 * channels));
}

void JxTest::bitmapShowsPixelsEditedInPlace() {
  ScratchEnvironment scratch;
  const QString path = writeFile(scratch.root(), craftBmp(3, 2, 24, false, false));
  ImagePtr image(jxLoadImage(path.toLocal8Bit().constData(), 0));
  QVERIFY(image);
  unsigned char* pixels = jxGetImageData(image.get());
  const int stride = jxGetImageProperty(image.get(), JX_IMAGE_BYTES_PER_ROW);
  // The edit comes before the bitmap is made, which must show the changed pixels and not those of
  // the file.
  pixels[stride + 3] = 1, pixels[stride + 4] = 2, pixels[stride + 5] = 3;  // pixel (1, 1)

  BitmapPtr bitmap(jxCreateDDB(image.get(), 0));
  QVERIFY(bitmap);
  int width = 0, height = 0, bytesPerRow = 0;
  QCOMPARE(jxGetBitmapInfo(bitmap.get(), &width, &height, &bytesPerRow), 0);
  QCOMPARE(width, 3);
  QCOMPARE(height, 2);
  QCOMPARE(bytesPerRow, 12);
  const unsigned char* bits = jxGetBitmapBits(bitmap.get());
  // The bitmap has 4 bytes per pixel, so pixel (1, 1) starts at 12 + 4, while in the 3-channel
  // image it starts at stride + 3.
  QCOMPARE(int(bits[12 + 4]), 1);
  QCOMPARE(int(bits[12 + 5]), 2);
  QCOMPARE(int(bits[12 + 6]), 3);
  QCOMPARE(int(bits[0]), 0);  // pixel (0, 0): blue 10 * 0 + 0, green 100, red 200
  QCOMPARE(int(bits[1]), 100);
  QCOMPARE(int(bits[2]), 200);
}

void JxTest::createImageCopiesOneChannelPixels() {
  std::vector<unsigned char> source = {10, 20, 30, 40, 50, 60};
  const int size[2] = {3, 2};
  ImagePtr image(jxCreateImage(size, 1, source.data(), 3, 1));
  QVERIFY(image);
  // Wiping the source after creation proves that the image holds its own copy.
  source.assign(source.size(), 0);
  QCOMPARE(jxGetImageProperty(image.get(), JX_IMAGE_CHANNELS), 1);
  const int stride = jxGetImageProperty(image.get(), JX_IMAGE_BYTES_PER_ROW);
  QCOMPARE(int(jxGetImageData(image.get())[stride + 2]), 60);

  BitmapPtr bitmap(jxCreateDDB(image.get(), 0));
  QVERIFY(bitmap);
  const unsigned char* bits = jxGetBitmapBits(bitmap.get());
  // Grey 60 is 0x3C and must be repeated in blue, green and red. Offset 12 + 8 is pixel (2, 1);
  // its fourth byte is not compared.
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(bits) + 12 + 8, 3), QByteArray("\x3C\x3C\x3C"));
}

void JxTest::createImageRefusesBadArguments() {
  const unsigned char pixels[16] = {};
  const int good[2] = {2, 2};
  const int empty[2] = {0, 2};
  QVERIFY(!jxCreateImage(nullptr, 1, pixels, 2, 1));
  QVERIFY(!jxCreateImage(good, 1, nullptr, 2, 1));
  QVERIFY(!jxCreateImage(empty, 1, pixels, 2, 1));
  // The row length of 4 would suffice for 2 * 2 bytes, so it is the channel count that gets
  // refused.
  QVERIFY(!jxCreateImage(good, 2, pixels, 4, 1));
  QVERIFY(!jxCreateImage(good, 3, pixels, 2, 1));  // rows shorter than width * channels
}

void JxTest::nullHandlesAreRefused() {
  QCOMPARE(jxGetImageProperty(nullptr, JX_IMAGE_WIDTH), -1);
  QVERIFY(!jxGetImageData(nullptr));
  QVERIFY(!jxCreateDDB(nullptr, 0));
  // Has no result to compare; the test only needs the call to return.
  jxReleaseImage(nullptr);
  QCOMPARE(jxGetBitmapInfo(nullptr, nullptr, nullptr, nullptr), -1);
  QVERIFY(!jxGetBitmapBits(nullptr));
  QCOMPARE(jxDeleteBitmap(nullptr), -1);
  QVERIFY(!jxLoadImage(nullptr, 0));
  QCOMPARE(jxWriteInfo(4, nullptr), -1);
}

QTEST_GUILESS_MAIN(JxTest)
#include "tst_jx.moc"
