#include "enginelog.h"
#include "jxr.h"
#include "quorl_socket.h"

#include <QThread>

namespace {

constexpr int cpuCardEvent = 4;
constexpr unsigned long idDiscernSettleMs = 200;
constexpr unsigned long icReaderSettleMs = 100;

// A text of the reader layer, fetched into a fresh zero-filled buffer; empty when it has none.
QByteArray socialCardText(int index)
{
    char buffer[JXR_TEXT_BUFFER_SIZE] = {};
    return jxrGetSocialCardData(index, buffer) > 0 ? QByteArray(buffer) : QByteArray();
}

// "SocialCardData:" + name + ";" + number + ";" when the card read last is a social-security
// card; its texts are in the local 8-bit code page.
bool socialCardReply(QString *reply)
{
    char probe[JXR_TEXT_BUFFER_SIZE] = {};
    if (jxrGetSocialCardData(JXR_SOCIAL_NAME, probe) <= 0)
        return false;
    *reply = QStringLiteral("SocialCardData:") + QString::fromLocal8Bit(socialCardText(JXR_SOCIAL_NAME))
             + QLatin1Char(';') + QString::fromLocal8Bit(socialCardText(JXR_SOCIAL_NUMBER)) + QLatin1Char(';');
    return true;
}

// "CpuCreditCardNumber:" + number when the card read last carries a bank card number.
bool cpuCardReply(QString *reply)
{
    char buffer[JXR_TEXT_BUFFER_SIZE] = {};
    if (jxrReaderGetCpuCreditCardNumber(buffer) <= 0)
        return false;
    *reply = QStringLiteral("CpuCreditCardNumber:") + QString::fromUtf8(buffer);
    return true;
}

}  // namespace

struct quorl_socket::IcCard
{
    // Runs on the reader layer's thread: it only fetches from the layer and replies.
    static void readerCallback(int type, int sub, void *user);
};

void quorl_socket::IcCard::readerCallback(int type, int, void *user)
{
    auto *engine = static_cast<quorl_socket *>(user);
    QString reply;
    if (type == cpuCardEvent && cpuCardReply(&reply))
        emit engine->s_sendPrintInfo(reply);
    if (socialCardReply(&reply))
        emit engine->s_sendPrintInfo(reply);
}

HandlerEnd quorl_socket::startIcCard(const Request &)
{
    // The reader layer's own stop: it drives the same reader as the ID discern.
    if (idDiscernRunning) {
        jxrStopIdCardDiscern();
        idDiscernRunning = false;
        QThread::msleep(idDiscernSettleMs);
    }
    if (readerRunning) {
        emit s_sendPrintInfo(QStringLiteral("StartICCard_success!"));
        return HandlerEnd::Finished;
    }
    jxrInitReader();
    if (jxrReaderStart(&IcCard::readerCallback, this) >= 0) {
        readerRunning = true;
        emit s_sendPrintInfo(QStringLiteral("StartICCard_success!"));
        ENGINE_LOG << "StartICCard_success";
    } else {
        // Nothing would release a reader that never ran.
        jxrDeinitReader();
        emit s_sendPrintInfo(QStringLiteral("StartICCard_fail!"));
        ENGINE_LOG << "StartICCard_fail";
    }
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::stopIcCard(const Request &)
{
    if (readerRunning) {
        stopCardReader();
        emit s_sendPrintInfo(QStringLiteral("StopIDCard!"));
    }
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::singleReadIcCard(const Request &)
{
    readIcCardInfo();
    return HandlerEnd::Finished;
}

// The continuous reader, if it ran, stays stopped afterwards.
void quorl_socket::readIcCardInfo()
{
    ENGINE_LOG;
    stopIdCardDiscern();
    if (readerRunning) {
        jxrReaderStop();
        QThread::msleep(icReaderSettleMs);
        jxrDeinitReader();
        readerRunning = false;
    }
    jxrInitReader();
    if (jxrReadIcCard() <= 0) {
        emit s_sendPrintInfo(QStringLiteral("StartICCard_fail!"));
    } else {
        QString reply;
        bool replied = false;
        if (socialCardReply(&reply)) {
            emit s_sendPrintInfo(reply);
            replied = true;
        }
        if (cpuCardReply(&reply)) {
            emit s_sendPrintInfo(reply);
            replied = true;
        }
        if (!replied)
            emit s_sendPrintInfo(QStringLiteral("singleReadICCard_readFail!"));
    }
    jxrDeinitReader();
    ENGINE_LOG << "readIcCardInfo:done";
}

void quorl_socket::stopCardReader()
{
    if (!readerRunning)
        return;
    jxrReaderStop();
    readerRunning = false;
    jxrDeinitReader();
}
