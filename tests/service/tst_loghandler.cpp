/*
 * Feeds messages to the log handler and to the pruning code, then judges them by the files found
 * on disk. A fresh temporary directory becomes the working directory for each test and each data
 * row, and the log folder appears inside it, so rows cannot see each other's lines. The handler
 * may return before a line is written, so the reading helpers flush first, except where a test
 * wants to see lines arrive without a flush. Lines queued at process exit need a separate child
 * program, whose log is read here once it has ended.
 */
#include "loghandler.h"
#include "logpruning.h"
#include "logwriter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

// Lets QtMsgType be stored in a QVariant, which the data tables and QFETCH use to carry it.
Q_DECLARE_METATYPE(QtMsgType)

namespace {

// A fixed day for the pruning rows, so their limits do not move with the clock: 30 days before it
// is 2019-04-06.
const QDate kToday(2019, 5, 6);

QString todaysLogPath()
{
    return logFolderPath() + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
           + QStringLiteral(".log");
}

QByteArray todaysLogAsWritten()
{
    // A file that cannot be opened reads as empty, so a caller can poll before the first line has
    // created it.
    QFile file(todaysLogPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lines are written apart from the caller: what was handed over is written first.
QByteArray todaysLog()
{
    flushLog();
    return todaysLogAsWritten();
}

QStringList logLines()
{
    QString text = QString::fromUtf8(todaysLog());
    // Splitting an empty text would give one empty string, which would count as a line; no log has
    // to mean zero lines.
    if (text.isEmpty())
        return {};
    // A last line without its line end gives this one marker instead, so that comparisons of count
    // or content show the broken ending.
    if (!text.endsWith(QStringLiteral("\r\n")))
        return {QStringLiteral("<unterminated>")};
    // Without the last line end removed, split would add an empty entry: "a\r\nb\r\n" has to give
    // two lines, not three.
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// Calls the handler directly, past Qt's own dispatch, so a fatal message can be logged without
// ending the test process. The flush means the line has been handed to the file on return.
void log(QtMsgType type, const QString &text)
{
    logMessageHandler(type, QMessageLogContext(), text);
    flushLog();
}

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

}  // namespace

class LogHandlerTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void writesLineWithLabel_data();
    void writesLineWithLabel();
    void writesOnlyTextsLongerThanFiveCharacters_data();
    void writesOnlyTextsLongerThanFiveCharacters();
    void appendsToTheDayFileInTheWorkingDirectory();
    void keepsLinesWholeUnderConcurrentWriters();
    void linesOfAFlushingThreadThatBlocksAreWrittenAllTheSame();
    void writesEveryLineHandedOverBeforeTheProcessEnds_data();
    void writesEveryLineHandedOverBeforeTheProcessEnds();

    void prunesFilesOutsideTheLastThirtyDays_data();
    void prunesFilesOutsideTheLastThirtyDays();
    void pruningWithoutLogFolderDeletesNothing();
    void pruningUsesTheWorkingDirectoryAndToday();

private:
    std::unique_ptr<QTemporaryDir> m_workDir;
    QString m_previousDir;
};

void LogHandlerTest::init()
{
    m_workDir = std::make_unique<QTemporaryDir>();
    // Saved before the change of directory, since cleanup has to go back to it.
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_workDir->path()));
}

void LogHandlerTest::cleanup()
{
    // The order matters: pending lines are written while the test's directory is still current,
    // then the process leaves it, and only then is it deleted. Some systems refuse to remove a
    // directory that is in use as the current one.
    flushLog();
    QDir::setCurrent(m_previousDir);
    m_workDir.reset();
}

void LogHandlerTest::writesLineWithLabel_data()
{
    QTest::addColumn<QtMsgType>("type");
    QTest::addColumn<QString>("label");
    QTest::newRow("debug") << QtDebugMsg << QStringLiteral("info:");
    QTest::newRow("info has no label") << QtInfoMsg << QString();
    QTest::newRow("critical") << QtCriticalMsg << QStringLiteral("Critical:");
    QTest::newRow("fatal") << QtFatalMsg << QStringLiteral("Fatal:");
}

void LogHandlerTest::writesLineWithLabel()
{
    QFETCH(QtMsgType, type);
    QFETCH(QString, label);

    // A fatal message sent through QMessageLogger would abort the test, so this type goes straight
    // to the handler.
    if (type == QtFatalMsg) {
        log(type, QStringLiteral("open failed: camera"));
    } else {
        // Through the framework, as the program's own messages travel.
        const QtMessageHandler previous = qInstallMessageHandler(logMessageHandler);
        const QMessageLogger logger;
        if (type == QtDebugMsg)
            logger.debug("open failed: camera");
        else if (type == QtInfoMsg)
            logger.info("open failed: camera");
        else
            logger.critical("open failed: camera");
        // Put back before the checks below, because a failing check returns at once and would
        // leave the handler installed for later tests.
        qInstallMessageHandler(previous);
    }

    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1);
    const QRegularExpression form(
        QStringLiteral("^\\((\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) (\\S+)\\) (.*) (.*)$"));
    const QRegularExpressionMatch match = form.match(lines.first());
    QVERIFY2(match.hasMatch(), qPrintable(lines.first()));
    const QDateTime written = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // A minute's tolerance allows for the time between writing the line and reading it.
    QVERIFY(qAbs(written.secsTo(QDateTime::currentDateTime())) < 60);
    QCOMPARE(match.captured(2), QLocale::system().dayName(written.date().dayOfWeek(), QLocale::ShortFormat));
    // Skips the ")" and the blank after the weekday, then compares all that remains. With an empty
    // label the text keeps its separating blank, so an info line has two blanks after the bracket.
    QCOMPARE(lines.first().mid(match.capturedEnd(2) + 2), QStringLiteral("%1 open failed: camera").arg(label));
}

void LogHandlerTest::writesOnlyTextsLongerThanFiveCharacters_data()
{
    QTest::addColumn<QtMsgType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("written");
    QTest::newRow("five characters") << QtDebugMsg << QStringLiteral("12345") << false;
    QTest::newRow("six characters") << QtDebugMsg << QStringLiteral("123456") << true;
    QTest::newRow("empty critical") << QtCriticalMsg << QString() << false;
    QTest::newRow("five Chinese characters") << QtDebugMsg << QStringLiteral("跨浏览器服") << false;
    QTest::newRow("six Chinese characters") << QtDebugMsg << QStringLiteral("跨浏览器服务") << true;
    // Length is counted in UTF-16 units as QString stores them: each emoji is a surrogate pair, so
    // 3 x 2 = 6 passes the limit of five.
    QTest::newRow("three emoji are six code units") << QtDebugMsg << QStringLiteral("😀😀😀") << true;
    // Long enough to pass the length rule, so it is the type that keeps it out.
    QTest::newRow("warning") << QtWarningMsg << QStringLiteral("a warning that is long enough") << false;
}

void LogHandlerTest::writesOnlyTextsLongerThanFiveCharacters()
{
    QFETCH(QtMsgType, type);
    QFETCH(QString, text);
    QFETCH(bool, written);

    log(type, text);

    const QStringList lines = logLines();
    QCOMPARE(lines.size(), written ? 1 : 0);
    if (written)
        QVERIFY2(lines.first().endsWith(QLatin1Char(' ') + text), qPrintable(lines.first()));
}

void LogHandlerTest::appendsToTheDayFileInTheWorkingDirectory()
{
    log(QtDebugMsg, QStringLiteral("first line"));
    log(QtCriticalMsg, QStringLiteral("second line"));

    // Comparing the whole listing also proves that the second message made no file of its own.
    QCOMPARE(QDir(m_workDir->filePath(QStringLiteral("log"))).entryList(QDir::Files),
             QStringList{QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log")});
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith(QStringLiteral(" info: first line")));
    QVERIFY(lines.at(1).endsWith(QStringLiteral(" Critical: second line")));
}

// Eight threads log 100 lines each, and each call also flushes, so writing and flushing overlap
// across threads. The file must end up with 800 complete lines.
void LogHandlerTest::keepsLinesWholeUnderConcurrentWriters()
{
    const int writers = 8;
    const int linesPerWriter = 100;
    const QString filler(200, QLatin1Char('x'));
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer) {
        threads.emplace_back([=] {
            for (int line = 0; line < linesPerWriter; ++line)
                log(QtDebugMsg, QStringLiteral("writer %1 line %2 %3").arg(writer).arg(line).arg(filler));
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    const QStringList lines = logLines();
    QCOMPARE(lines.size(), writers * linesPerWriter);
    // Anchored at both ends with exactly 200 filler characters, so a line cut short or mixed with
    // another one does not match.
    const QRegularExpression form(QStringLiteral("^\\([^)]*\\) info: writer (\\d+) line (\\d+) x{200}$"));
    QSet<QString> seen;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = form.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line.left(80)));
        seen.insert(match.captured(1) + QLatin1Char('/') + match.captured(2));
    }
    // The line count alone would miss a lost line made up for by a doubled one; 800 distinct
    // writer/line pairs rule that out.
    QCOMPARE(seen.size(), writers * linesPerWriter);
}

// The GUI thread writes its own lines before its event loop waits; a request that blocks it
// must still leave its lines in the file, for whoever looks into a hang.
void LogHandlerTest::linesOfAFlushingThreadThatBlocksAreWrittenAllTheSame()
{
    // Makes this a thread that has flushed before. The messages below are not followed by a flush,
    // and the polling reads the file as it stands, so the lines must get there without this
    // thread's help.
    flushLog();
    logMessageHandler(QtDebugMsg, QMessageLogContext(), QStringLiteral("a request that blocks"));
    QTRY_VERIFY_WITH_TIMEOUT(todaysLogAsWritten().contains("a request that blocks"), 5000);
    // Sent after the first line has arrived, to show that writing without a flush goes on working
    // and was not a single leftover.
    logMessageHandler(QtDebugMsg, QMessageLogContext(), QStringLiteral("and the next one"));
    QTRY_VERIFY_WITH_TIMEOUT(todaysLogAsWritten().contains("and the next one"), 5000);
}

void LogHandlerTest::writesEveryLineHandedOverBeforeTheProcessEnds_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("return from main") << QStringLiteral("return");
    QTest::newRow("exit()") << QStringLiteral("exit");
    QTest::newRow("fatal message, written at once") << QStringLiteral("fatal");
}

void LogHandlerTest::writesEveryLineHandedOverBeforeTheProcessEnds()
{
    QFETCH(QString, ending);
    const int count = 3000;

    QProcess program;
    // The child logs below its own working directory, so it must share this one for logLines to
    // find its file.
    program.setWorkingDirectory(m_workDir->path());
    program.start(QStringLiteral(LOG_EXIT_PROGRAM), {ending, QString::number(count)});
    QVERIFY(program.waitForFinished(30000));
    // Both sides are booleans: the child has to crash for the fatal ending and must not crash for
    // the other two.
    QCOMPARE(program.exitStatus() == QProcess::CrashExit, ending == QLatin1String("fatal"));

    const QStringList lines = logLines();
    const bool fatal = ending == QLatin1String("fatal");
    // The fatal message adds one line of its own: 3001 instead of 3000.
    QCOMPARE(lines.size(), count + (fatal ? 1 : 0));
    // Checking by index proves the order as well: queued line n has to stand at position n, with
    // none missing before it.
    for (int line = 0; line < count; ++line)
        QVERIFY2(lines.at(line).endsWith(QStringLiteral(" info: queued line %1").arg(line)),
                 qPrintable(lines.at(line)));
    if (fatal)
        QVERIFY2(lines.last().endsWith(QStringLiteral(" Fatal: the last words of the process")),
                 qPrintable(lines.last()));
}

void LogHandlerTest::prunesFilesOutsideTheLastThirtyDays_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("kept");
    // Names a file by its distance from kToday: 30 gives 2019-04-06.log, the oldest one kept, and
    // 31 gives 2019-04-05.log, the first one deleted.
    const auto dayFile = [](int daysAgo) {
        return kToday.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
    };
    QTest::newRow("today") << dayFile(0) << true;
    QTest::newRow("29 days ago") << dayFile(29) << true;
    QTest::newRow("30 days ago") << dayFile(30) << true;
    QTest::newRow("31 days ago") << dayFile(31) << false;
    QTest::newRow("a year ago") << dayFile(365) << false;
    // Age is limited in one direction only; a date ahead of today does not count as outside the
    // range.
    QTest::newRow("future date") << QStringLiteral("2099-01-01.log") << true;
    QTest::newRow("date up to the first dot") << kToday.toString(QStringLiteral("yyyy-MM-dd")) + ".log.1" << true;
    QTest::newRow("no date") << QStringLiteral("notes.txt") << false;
    QTest::newRow("no dot") << QStringLiteral("readme") << false;
    // Shaped like a date, but there is no month 13, so it is treated like a name without a date.
    QTest::newRow("impossible date") << QStringLiteral("2019-13-01.log") << false;
    QTest::newRow("other date form") << QStringLiteral("06-05-2019.log") << false;
    // Kept although no date stands before its dot, unlike the visible names above.
    QTest::newRow("hidden file") << QStringLiteral(".keep") << true;
}

void LogHandlerTest::prunesFilesOutsideTheLastThirtyDays()
{
    QFETCH(QString, fileName);
    QFETCH(bool, kept);
    const QString folder = m_workDir->filePath(QStringLiteral("log"));
    // Also creates the log folder that touch needs. A file with this subfolder's name would be
    // deleted for having no valid date, so its survival shows that folders are passed over.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/2000-01-01-folder")));
    touch(folder + QLatin1Char('/') + fileName);

    pruneLogFolder(folder, kToday);

    QCOMPARE(QFile::exists(folder + QLatin1Char('/') + fileName), kept);
    QVERIFY2(QFileInfo(folder + QStringLiteral("/2000-01-01-folder")).isDir(), "folders are left alone");
}

void LogHandlerTest::pruningWithoutLogFolderDeletesNothing()
{
    // Inside the log folder this name would be deleted, as a row above shows. Here it would be
    // lost if a missing folder made pruning fall back to the working directory.
    touch(m_workDir->filePath(QStringLiteral("notes.txt")));

    pruneLogFolder();

    QVERIFY(QFile::exists(m_workDir->filePath(QStringLiteral("notes.txt"))));
    QVERIFY(!QFile::exists(logFolderPath()));
}

void LogHandlerTest::pruningUsesTheWorkingDirectoryAndToday()
{
    // Logging first creates the log folder, which the old file below needs, and leaves a current
    // file that pruning must keep.
    log(QtDebugMsg, QStringLiteral("today's line"));
    const QString old = logFolderPath() + QLatin1Char('/')
                        + QDate::currentDate().addDays(-40).toString(QStringLiteral("yyyy-MM-dd")) + ".log";
    touch(old);

    pruneLogFolder();

    QVERIFY(!QFile::exists(old));
    QVERIFY(QFile::exists(todaysLogPath()));
}

QTEST_GUILESS_MAIN(LogHandlerTest)
#include "tst_loghandler.moc"
