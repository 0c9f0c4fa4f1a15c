#include "quorl_socket.h"

#include "shouxiepingwgt.h"

#include <QGuiApplication>
#include <QScreen>

// showPingjiaWgt / showPingjiaWgtType: a new window replaces any earlier one, so each rating
// gives one message. A command's second text, when given, is the rating type; an action has none.
HandlerEnd quorl_socket::showPingjiaWgt(const Request &request)
{
    delete pingjiaWgt;
    pingjiaWgt = new shouxiepingWgt;
    connect(pingjiaWgt, &shouxiepingWgt::signal_pingjiaValue, this, &quorl_socket::s_sendPrintInfo);
    if (!request.type2.isEmpty())
        pingjiaWgt->pingjiaType = request.type2;
    // The left edge of a second screen placed to the right of the primary one.
    pingjiaWgt->move(QGuiApplication::primaryScreen()->geometry().width(), 0);
    pingjiaWgt->show();
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::hidePingjiaWgt(const Request &)
{
    stopRatingWindow();
    return HandlerEnd::Finished;
}

// Also on the page's close and in the destructor: the window and its pen thread end here.
void quorl_socket::stopRatingWindow()
{
    if (!pingjiaWgt)
        return;
    disconnect(pingjiaWgt, &shouxiepingWgt::signal_pingjiaValue, this, &quorl_socket::s_sendPrintInfo);
    pingjiaWgt->hide();
    delete pingjiaWgt;
    pingjiaWgt = nullptr;
}
