#include "enginelog.h"
#include "quorlDll.h"
#include "quorl_socket.h"

struct quorl_socket::MagCard
{
    // Runs on the library's thread: it only fetches the number and replies.
    static void QUORL_CALL magCardCallback(int event, void *user);
};

void QUORL_CALL quorl_socket::MagCard::magCardCallback(int, void *user)
{
    const char16_t *number = QuorlGlobal_MagneticCardGetNumber();
    emit static_cast<quorl_socket *>(user)->s_sendPrintInfo(QStringLiteral("BankCardNumber:")
                                                            + (number ? QString::fromUtf16(number) : QString()));
}

HandlerEnd quorl_socket::startMagCard(const Request &)
{
    if (magCardRunning) {
        emit s_sendPrintInfo(QStringLiteral("StartMagCard_success!"));
        ENGINE_LOG << "StartMagCard_success";
        return HandlerEnd::Finished;
    }
    QuorlGlobal_InitMagneticCard();
    if (QuorlGlobal_MagneticCardReaderStart(&MagCard::magCardCallback, this)) {
        magCardRunning = true;
        emit s_sendPrintInfo(QStringLiteral("StartMagCard_success!"));
        ENGINE_LOG << "StartMagCard_success";
    } else {
        emit s_sendPrintInfo(QStringLiteral("StartMagCard_repeat!"));
        ENGINE_LOG << "StartMagCard_repeat";
    }
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::stopMagCard(const Request &)
{
    if (magCardRunning) {
        stopMagneticReader();
        ENGINE_LOG << "StopMagCard";
        emit s_sendPrintInfo(QStringLiteral("StopMagCard!"));
    }
    return HandlerEnd::Finished;
}

// A page that goes away stops the reader too, so no swipe is sent into nothing; the layer
// stays initialised until the engine goes.
void quorl_socket::stopMagneticReader()
{
    if (!magCardRunning)
        return;
    magCardRunning = false;
    QuorlGlobal_MagneticCardReaderStop();
}

// At exit the magnetic card layer is let go whether or not it ran.
void quorl_socket::deinitMagneticCard()
{
    stopMagneticReader();
    QuorlGlobal_DeinitMagneticCard();
}
