// Reading the terminal service's answers: what counts as success, and which order ids may name
// a recording file.
#include "terminalanswer.h"

#include <QTest>

class TerminalAnswerTest : public QObject
{
    Q_OBJECT
private slots:
    void codeReading_data();
    void codeReading();
    void orderIds_data();
    void orderIds();
};

void TerminalAnswerTest::codeReading_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<bool>("succeeded");
    QTest::newRow("number 0") << QByteArray(R"({"code":0,"msg":"ok","data":"A1"})") << true << true;
    QTest::newRow("number 0.0") << QByteArray(R"({"code":0.0})") << true << true;
    QTest::newRow("other number") << QByteArray(R"({"code":500,"msg":"busy"})") << true << false;
    QTest::newRow("negative number") << QByteArray(R"({"code":-1})") << true << false;
    QTest::newRow("fraction") << QByteArray(R"({"code":0.5})") << true << false;
    QTest::newRow("text 0") << QByteArray(R"({"code":"0"})") << true << false;
    QTest::newRow("other text") << QByteArray(R"({"code":"fail"})") << true << false;
    QTest::newRow("missing") << QByteArray(R"({"data":"A1"})") << true << false;
    QTest::newRow("null") << QByteArray(R"({"code":null})") << true << false;
    QTest::newRow("boolean false") << QByteArray(R"({"code":false})") << true << false;
    QTest::newRow("empty object") << QByteArray("{}") << true << false;
    QTest::newRow("array") << QByteArray(R"([{"code":0}])") << false << false;
    QTest::newRow("empty body") << QByteArray() << false << false;
    QTest::newRow("cut short") << QByteArray(R"({"code":0,"da)") << false << false;
    QTest::newRow("html error page") << QByteArray("<html>502</html>") << false << false;
}

void TerminalAnswerTest::codeReading()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, parsed);
    QFETCH(bool, succeeded);
    const std::optional<QJsonObject> answer = terminalAnswer(body);
    QCOMPARE(answer.has_value(), parsed);
    if (answer)
        QCOMPARE(terminalAnswerSucceeded(*answer), succeeded);
}

void TerminalAnswerTest::orderIds_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("orderId");
    QTest::newRow("letters and digits") << QByteArray(R"({"code":0,"data":"A1"})") << "A1";
    QTest::newRow("dash and underscore") << QByteArray(R"({"code":0,"data":"2024-05_x"})") << "2024-05_x";
    QTest::newRow("missing") << QByteArray(R"({"code":0})") << "";
    QTest::newRow("empty") << QByteArray(R"({"code":0,"data":""})") << "";
    QTest::newRow("number") << QByteArray(R"({"code":0,"data":17})") << "";
    QTest::newRow("parent folder") << QByteArray(R"({"code":0,"data":"../../etc/x"})") << "";
    QTest::newRow("absolute path") << QByteArray(R"({"code":0,"data":"/tmp/x"})") << "";
    QTest::newRow("backslash") << QByteArray(R"({"code":0,"data":"..\\x"})") << "";
    QTest::newRow("dot") << QByteArray(R"({"code":0,"data":"a.b"})") << "";
    QTest::newRow("blank") << QByteArray(R"({"code":0,"data":"a b"})") << "";
    QTest::newRow("line break") << QByteArray(R"({"code":0,"data":"a\nb"})") << "";
    QTest::newRow("non-ASCII letter") << QByteArray(R"({"code":0,"data":"订单1"})") << "";
}

void TerminalAnswerTest::orderIds()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, orderId);
    const std::optional<QJsonObject> answer = terminalAnswer(body);
    QVERIFY(answer);
    QCOMPARE(terminalOrderId(*answer), orderId);
}

QTEST_GUILESS_MAIN(TerminalAnswerTest)
#include "tst_terminalanswer.moc"
