#include "serviceprocess.h"

#include <QSet>
#include <QTest>

// The ports handed to the services of test programs running side by side: a port is never
// handed out twice while the program that got it runs, even before anything listens on it.
class FreeLocalPortTest : public QObject
{
    Q_OBJECT
private slots:
    void neverTheSamePortTwice();
};

void FreeLocalPortTest::neverTheSamePortTwice()
{
    // Drawn freely from the range below the system's own ports, two of this many would almost
    // surely meet.
    constexpr int kChoices = 600;
    QSet<quint16> ports;
    for (int i = 0; i < kChoices; ++i) {
        const quint16 port = freeLocalPort();
        QVERIFY2(!ports.contains(port), qPrintable(QString::number(port)));
        ports.insert(port);
    }
}

QTEST_GUILESS_MAIN(FreeLocalPortTest)
#include "tst_freelocalport.moc"
