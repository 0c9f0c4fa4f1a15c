// Files for the page: deleting them, and memory blocks made and encoded by several threads at once
// (the engine's file jobs call beside the preview threads).
#include "CameraFixture.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Returns a string that owns its characters, so c_str() stays valid as long as the result is kept,
// or to the end of the call for a temporary.
std::u16string utf16(const QString &text)
{
    return text.toStdU16String();
}

}  // namespace

class QuorlDllFilesTest : public CameraTestCase
{
    Q_OBJECT

private slots:
    // A result of 1 means deleted and 0 means nothing was. Folders and empty paths count as
    // failures, not as targets.
    void deletesOnlyExistingFiles_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("backslashes");
        QTest::addColumn<int>("result");
        QTest::newRow("file") << "a.bin" << false << 1;
        QTest::newRow("file, backslash path") << "a.bin" << true << 1;
        QTest::newRow("missing file") << "none.bin" << false << 0;
        QTest::newRow("folder") << "folder" << false << 0;
        QTest::newRow("empty path") << "" << false << 0;
    }

    // The file and the folder are made for each row, so rows aimed elsewhere also show that both
    // are left alone.
    void deletesOnlyExistingFiles()
    {
        QFETCH(QString, target);
        QFETCH(bool, backslashes);
        QFETCH(int, result);
        writeFile(bench().path("a.bin"), "content");
        QVERIFY(QDir().mkpath(bench().path("folder")));
        // An empty target stays an empty path and is not joined to the bench's folder.
        QString path = target.isEmpty() ? QString() : bench().path(target);
        if (backslashes)
            path.replace(QLatin1Char('/'), QLatin1Char('\\'));

        QCOMPARE(QuorlGlobal_DelFile(utf16(path).c_str()), result);
        // The file may be gone only if the call reported success and was aimed at it. For none.bin
        // the result is 0, so a.bin must still exist.
        QCOMPARE(QFileInfo::exists(bench().path("a.bin")), !(result && target == "a.bin"));
        QVERIFY(QFileInfo(bench().path("folder")).isDir());
    }

    void memoryCallsFromSeveralThreads()
    {
        constexpr int threads = 6;
        constexpr int rounds = 40;
        std::vector<QByteArray> contents;
        // Each thread gets its own letter and length, from 1000 bytes of a to 4885 bytes of f, so
        // data mixed up between threads would show.
        for (int i = 0; i < threads; ++i)
            contents.push_back(QByteArray(1000 + i * 777, static_cast<char>('a' + i)));
        for (int i = 0; i < threads; ++i)
            writeFile(bench().path(QStringLiteral("f%1.bin").arg(i)), contents[i]);

        // Workers only count their failures. A failing QCOMPARE returns from the function it
        // stands in, so the check waits until the threads have ended.
        std::atomic<int> mismatches{0};
        std::vector<std::thread> workers;
        for (int i = 0; i < threads; ++i) {
            // The index is copied because the loop goes on changing it. The rest is shared by
            // reference and outlives the threads, which are joined below.
            workers.emplace_back([&, i] {
                const std::u16string path = utf16(bench().path(QStringLiteral("f%1.bin").arg(i)));
                const QString expected = QString::fromLatin1(contents[i].toBase64());
                for (int round = 0; round < rounds; ++round) {
                    QuorlMemory memory = QuorlGlobal_CreateMemoryFromFile(path.c_str());
                    char16_t *text = QuorlMemory_GetBase64(memory);
                    // A null text counts as a mismatch. The comparison has to come before the
                    // string is given back.
                    if (!text || QString::fromUtf16(text) != expected)
                        ++mismatches;
                    QuorlGlobal_DestroyString(text);
                    QuorlMemory_Release(memory);
                }
            });
        }
        // Destroying a thread that is still joinable ends the program, and the count is final only
        // after the last join.
        for (std::thread &worker : workers)
            worker.join();
        QCOMPARE(mismatches.load(), 0);
    }
};

QTEST_MAIN(QuorlDllFilesTest)
#include "tst_quorldll_files.moc"
