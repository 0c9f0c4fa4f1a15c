/*
 * Compares the hand-made message text with what Qt's JSON writer produces for the same values,
 * byte for byte. Two functions are covered: signalFrame, which builds a complete frame for a
 * signal with one text argument, and plainMessageText, which writes a flat object. Each has one
 * table of input it must write identically and one of input it must decline with a null result.
 */
#include "plainframes.h"
#include "textframe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

QByteArray channelText(const QJsonObject &message)
{
    // The reference for both functions. QJsonObject keeps its keys sorted, so the order in which a
    // test lists them does not matter: a signal comes out as
    // {"args":["x"],"object":"dialog","signal":5,"type":1}.
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

}  // namespace

// Messages made straight from plain values are the channel's own compact text, and messages
// with anything JSON would escape or write otherwise are left to the channel.
class PlainFramesTest : public QObject
{
    Q_OBJECT
private slots:
    void signalFramedAsTheChannelDoes_data();
    void signalFramedAsTheChannelDoes();
    void signalTextThatJsonEscapesIsLeftToTheChannel_data();
    void signalTextThatJsonEscapesIsLeftToTheChannel();
    void plainMessageWrittenAsTheChannelDoes_data();
    void plainMessageWrittenAsTheChannelDoes();
    void otherMessagesAreLeftToTheChannel_data();
    void otherMessagesAreLeftToTheChannel();
};

void PlainFramesTest::signalFramedAsTheChannelDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::newRow("reply") << QStringLiteral("currentVersion:1.0.3") << 5;
    // An empty argument is still a message to send, with [""] as its args, and must not be
    // confused with the null result for declined text.
    QTest::newRow("empty text") << QString() << 5;
    QTest::newRow("base64 piece") << QStringLiteral("fileBlockBase64:QUJD+/9=") << 12;
    // Leaves out the quote and the backslash, the two printable ASCII characters JSON must escape.
    // The slash is in, as Qt writes it unescaped.
    QTest::newRow("printable ASCII") << QStringLiteral(" !#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}~") << 0;
    QTest::newRow("large index") << QStringLiteral("x") << 123456;
    QTest::newRow("preview frame, beyond a block") << QString(115000, QLatin1Char('A')) << 1;
}

void PlainFramesTest::signalFramedAsTheChannelDoes()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    const QJsonObject message{{QStringLiteral("object"), QStringLiteral("dialog")},
                              {QStringLiteral("signal"), index},
                              {QStringLiteral("args"), QJsonArray{text}},
                              {QStringLiteral("type"), 1}};

    QCOMPARE(signalFrame(QStringLiteral("dialog"), index, text), textFrame(channelText(message)));
}

void PlainFramesTest::signalTextThatJsonEscapesIsLeftToTheChannel_data()
{
    QTest::addColumn<QString>("objectId");
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << QStringLiteral("dialog") << QStringLiteral("say \"hi\"");
    QTest::newRow("backslash") << QStringLiteral("dialog") << QStringLiteral("C:\\photos");
    QTest::newRow("line break") << QStringLiteral("dialog") << QStringLiteral("a\nb");
    // 0x1f is the last control character before the blank, which the table above accepts.
    QTest::newRow("control character") << QStringLiteral("dialog") << QString(QChar(0x1f));
    // JSON does not require 0x7f to be escaped, yet it is declined too: the plain range ends at
    // "~", 0x7e.
    QTest::newRow("delete character") << QStringLiteral("dialog") << QString(QChar(0x7f));
    QTest::newRow("Chinese") << QStringLiteral("dialog") << QStringLiteral("USB视频设备");
    // Half of a surrogate pair has no valid UTF-8 form.
    QTest::newRow("lone surrogate") << QStringLiteral("dialog") << QString(QChar(0xd800));
    // The text is harmless here, so this row shows that the object id is examined as well.
    QTest::newRow("object id with a quote") << QStringLiteral("dia\"log") << QStringLiteral("plain");
}

void PlainFramesTest::signalTextThatJsonEscapesIsLeftToTheChannel()
{
    QFETCH(QString, objectId);
    QFETCH(QString, text);

    // Null, not merely empty, is the sign that the caller has to use the channel.
    QVERIFY(signalFrame(objectId, 5, text).isNull());
}

void PlainFramesTest::plainMessageWrittenAsTheChannelDoes_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::newRow("response without data") << QJsonObject{{"data", QJsonValue::Null}, {"id", 7}, {"type", 10}};
    QTest::newRow("response with text") << QJsonObject{{"data", "set_saveName:a"}, {"id", 120000}, {"type", 10}};
    QTest::newRow("booleans") << QJsonObject{{"no", false}, {"yes", true}};
    // Must be written as 120000, without a fraction or an exponent.
    QTest::newRow("whole number as double") << QJsonObject{{"n", 120000.0}};
    QTest::newRow("negative number") << QJsonObject{{"n", -42}};
    // 2^53 = 9007199254740992 is still accepted; up to there a double holds every whole number
    // exactly.
    QTest::newRow("largest plain number") << QJsonObject{{"n", qint64(1) << 53}};
    QTest::newRow("id parsed from a page")
        << QJsonDocument::fromJson(R"({"id":4096,"type":6,"method":"get_actionType"})").object();
    // Has to give "{}", since an object without members is not a reason to decline.
    QTest::newRow("empty object") << QJsonObject{};
    QTest::newRow("empty text") << QJsonObject{{"data", ""}};
}

void PlainFramesTest::plainMessageWrittenAsTheChannelDoes()
{
    QFETCH(QJsonObject, message);

    QCOMPARE(plainMessageText(message), channelText(message));
}

void PlainFramesTest::otherMessagesAreLeftToTheChannel_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::newRow("fraction") << QJsonObject{{"n", 1.5}};
    // 2^53 + 1 cannot be held by a double, so + 2 is the next value above the limit that stays
    // distinct from it.
    QTest::newRow("number beyond 2^53") << QJsonObject{{"n", (qint64(1) << 53) + 2}};
    QTest::newRow("huge number") << QJsonObject{{"n", 1e21}};
    QTest::newRow("array") << QJsonObject{{"args", QJsonArray{"a"}}};
    QTest::newRow("object") << QJsonObject{{"data", QJsonObject{{"a", 1}}}};
    QTest::newRow("text with a quote") << QJsonObject{{"data", "a\"b"}};
    QTest::newRow("Chinese text") << QJsonObject{{"data", QStringLiteral("跨浏览器")}};
    // Keys follow the same rule as values: one character that needs escaping declines the whole
    // message.
    QTest::newRow("key with a backslash") << QJsonObject{{"a\\b", 1}};
}

void PlainFramesTest::otherMessagesAreLeftToTheChannel()
{
    QFETCH(QJsonObject, message);

    QVERIFY(plainMessageText(message).isNull());
}

// The functions under test need no event loop, so no application object is created.
QTEST_APPLESS_MAIN(PlainFramesTest)
#include "tst_plainframes.moc"
