/*
 * Checks the text that starts the program at login, and the file that holds it. The table compares
 * desktopExecValue() with exact expected strings for paths with special characters. The last test
 * writes the real entry, reads it back and removes it, all below a temporary configuration folder
 * that initTestCase() must set up first.
 */
#include "autostartentry.h"

#include <QtTest>

// The start-at-login entry: its Exec value must run exactly this program's path,
// so no character of the path can add a word, expand a variable or a field code.
class AutostartEntryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void execValueQuotesEveryPath_data();
    void execValueQuotesEveryPath();
    void writeThenRemove();

private:
    QTemporaryDir m_config;
};

void AutostartEntryTest::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Sends the entry into the temporary folder; without it the test would write to and delete
    // from the user's own autostart folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void AutostartEntryTest::execValueQuotesEveryPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/opt/quorl/quorl_socket"
                           << R"("/opt/quorl/quorl_socket")";
    QTest::newRow("blank") << "/opt/my apps/q"
                           << R"("/opt/my apps/q")";
    // Two layers of escaping apply. Quoting the argument turns the double quote into backslash and
    // quote, then the string escaping of desktop files doubles that backslash, so two stand before
    // the quote.
    QTest::newRow("double quote") << R"(/x/a"b)"
                                  << R"("/x/a\\"b")";
    QTest::newRow("variable") << "/x/$HOME/q"
                              << R"("/x/\\$HOME/q")";
    QTest::newRow("backquote") << "/x/a`id`"
                               << R"("/x/a\\`id\\`")";
    // One backslash becomes two by quoting and four by string escaping.
    QTest::newRow("backslash") << R"(/x/a\b)"
                               << R"("/x/a\\\\b")";
    // A single percent sign would start a field code such as %f; doubled, it stands for itself.
    QTest::newRow("field code") << "/x/100%f"
                                << R"("/x/100%%f")";
    // The expected value holds a backslash and the letter n, since a real line break would end the
    // Exec line.
    QTest::newRow("line break") << "/x/a\nb"
                                << R"("/x/a\nb")";
}

void AutostartEntryTest::execValueQuotesEveryPath()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(desktopExecValue(path), exec);
}

void AutostartEntryTest::writeThenRemove()
{
    // The file name and the Name line both carry the name of this test program.
    const QString entryPath = m_config.path() + QStringLiteral("/autostart/tst_autostartentry.desktop");
    writeAutostartEntry();
    QFile entry(entryPath);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    entry.close();
    QVERIFY(lines.contains(QStringLiteral("[Desktop Entry]")));
    QVERIFY(lines.contains(QStringLiteral("Name=tst_autostartentry")));
    QVERIFY(lines.contains(QStringLiteral("Exec=") + desktopExecValue(QCoreApplication::applicationFilePath())));

    removeAutostartEntry();
    QVERIFY(!QFile::exists(entryPath));
}

QTEST_GUILESS_MAIN(AutostartEntryTest)
#include "tst_autostartentry.moc"
