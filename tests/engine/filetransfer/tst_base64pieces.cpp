// The piece scheme of long base64 texts, in-process: which tags the replies carry, and that the
// pieces joined in order give the text back.
#include "base64pieces.h"

#include <QTest>

// Calls sendBase64Pieces directly with a callback that collects the replies, so no service or page
// is involved. A small piece size keeps most rows short, and two rows repeat the boundary with the
// real constant.
class Base64PiecesTest : public QObject
{
    Q_OBJECT

private slots:
    void piecesRebuildTheText_data()
    {
        QTest::addColumn<int>("pieceSize");
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("pieceLengths");
        constexpr int p = 7;
        // An empty text still sends one reply, the closing tag with nothing after it, so the
        // receiver learns that the text has ended.
        QTest::newRow("empty") << p << 0 << QList<int>{0};
        QTest::newRow("one character") << p << 1 << QList<int>{1};
        QTest::newRow("one full piece") << p << p << QList<int>{p};
        QTest::newRow("one piece and one") << p << p + 1 << QList<int>{p, 1};
        // An exact multiple ends on a full piece; no empty piece follows it.
        QTest::newRow("two full pieces") << p << 2 * p << QList<int>{p, p};
        QTest::newRow("three full pieces") << p << 3 * p << QList<int>{p, p, p};
        constexpr int real = base64PieceSize;
        QTest::newRow("real size, one full piece") << real << real << QList<int>{real};
        QTest::newRow("real size, one piece and one") << real << real + 1 << QList<int>{real, 1};
    }

    void piecesRebuildTheText()
    {
        QFETCH(int, pieceSize);
        QFETCH(int, length);
        QFETCH(QList<int>, pieceLengths);
        QString text(length, Qt::Uninitialized);
        static const QString alphabet =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
        QChar *const out = text.data();
        // Stepping by 7 visits all 64 characters in each run of 64, and i / 64 shifts the next run
        // by one: i = 0 gives A, i = 64 gives (448 + 1) % 64 = 1, B. Neighbouring runs therefore
        // differ.
        for (int i = 0; i < length; ++i)
            out[i] = alphabet.at((i * 7 + i / 64) % alphabet.size());

        QStringList replies;
        sendBase64Pieces(
            text, [&replies](const QString &reply) { replies.append(reply); }, pieceSize);

        QCOMPARE(replies.size(), pieceLengths.size());
        QString joined;
        for (int i = 0; i < replies.size(); ++i) {
            // Only the last reply carries the closing tag. A single piece is also the last, so it
            // has no block tag.
            const QString tag =
                i + 1 < replies.size() ? QStringLiteral("fileBlockBase64:") : QStringLiteral("fileBase64:");
            QVERIFY2(replies[i].startsWith(tag), qPrintable(QStringLiteral("piece %1").arg(i)));
            QCOMPARE(replies[i].size() - tag.size(), pieceLengths[i]);
            joined += replies[i].midRef(tag.size());
        }
        QVERIFY(joined == text);
    }
};

QTEST_APPLESS_MAIN(Base64PiecesTest)
#include "tst_base64pieces.moc"
