#include "enginelog.h"
#include "pairargument.h"
#include "platformpaths.h"
#include "quorl_socket.h"

#include "SignatureControlHost.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QTemporaryFile>

#include <array>
#include <cstdio>
#include <memory>

namespace {

const char signatureControlClass[] = "{22F1AC1E-518D-4C33-9A3F-56C8F88F98CB}";
const char signatureReply[] = "SignatureFileBase64:";
const char signatureFileName[] = "test1.png";

constexpr int screenWidth = 1280;
constexpr int screenHeight = 800;
constexpr int minWindowWidth = 530;
constexpr int minWindowHeight = 200;
constexpr int buttonWidth = 120;
constexpr int buttonHeight = 70;
constexpr int signingTimeout = 60;
constexpr int confirmedSignature = 0;

// The signing window and what lies in it; the buttons in the order confirm, cancel, sign again.
struct SigningLayout
{
    QRect window;
    QSize frame;
    std::array<QPoint, 3> buttons;
};

const SigningLayout defaultLayout{QRect(680, 100, 590, 690), QSize(582, 585), {{{420, 590}, {240, 590}, {60, 590}}}};

// The page's window, kept within the 1280 x 800 screen; the buttons run left to right
// with equal gaps before, between and after them.
SigningLayout pageLayout(QPoint position, QSize size)
{
    int w = qMax(minWindowWidth, qMin(size.width(), screenWidth));
    int h = qMin(qMax(size.height(), minWindowHeight), screenHeight);
    int x = position.x() + w > screenWidth ? screenWidth - w : position.x();
    int y = position.y() + h > screenHeight ? screenHeight - h : position.y();
    const int gap = (w - 3 * buttonWidth) / 4;
    const int buttonTop = h - 110;
    return {QRect(x, y, w, h),
            QSize(w - 8, h - 115),
            {{{gap, buttonTop}, {2 * gap + buttonWidth, buttonTop}, {3 * gap + 2 * buttonWidth, buttonTop}}}};
}

// The signature file lives below the save folder and is readable by this user only. The
// control writes a new owner-only file beside it, which then takes its place: whatever
// stood at the path, a link included, is replaced, never written through.
bool saveSignatureFile(SignatureControlHost &control, const QString &path)
{
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        return false;
    // The new file keeps the suffix, which may tell the control the image format.
    QTemporaryFile fresh(target.absolutePath() + QLatin1Char('/') + target.completeBaseName()
                         + QStringLiteral(".XXXXXX.") + target.suffix());
    if (!fresh.open())
        return false;
    fresh.close();
    control.dynamicCall("SaveSignature(const QString&)", QDir::toNativeSeparators(fresh.fileName()));
    if (std::rename(QFile::encodeName(fresh.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    fresh.setAutoRemove(false);
    return true;
}

}  // namespace

struct quorl_socket::Signature
{
    quorl_socket &engine;

    QString collect(const SigningLayout &layout) const;
    QString keepSignature(SignatureControlHost &control) const;
};

HandlerEnd quorl_socket::showSignature(const Request &request)
{
    // The control's window is modal to the customer: a second request while it is up
    // gets the bare reply at once instead of a second window.
    if (signatureRunning) {
        ENGINE_LOG << "a signature is being collected already";
        emit s_sendPrintInfo(QString::fromLatin1(signatureReply));
        return HandlerEnd::Finished;
    }
    const bool pageGiven = request.type2.contains(QLatin1Char('*')) && request.type3.contains(QLatin1Char('*'));
    const SigningLayout layout =
        pageGiven ? pageLayout(parsePairArgument(request.type2).point(), parsePairArgument(request.type3).size())
                  : defaultLayout;
    signatureRunning = true;
    const QString base64 = Signature{*this}.collect(layout);
    signatureRunning = false;
    emit s_sendPrintInfo(QString::fromLatin1(signatureReply) + base64);
    return HandlerEnd::Finished;
}

// Runs the control's signing; the signature's base64 text, empty unless the customer confirmed.
QString quorl_socket::Signature::collect(const SigningLayout &layout) const
{
    auto control = std::make_unique<SignatureControlHost>();
    control->resize(4, 4);
    const bool created = control->setControl(QString::fromLatin1(signatureControlClass));
    if (!created)
        ENGINE_LOG << "the signature control could not be created";

    const QRect &window = layout.window;
    const char setButton[] = "SetButton(int, const QString&, int, int,int, int)";
    control->dynamicCall("MouseEnable(int)", 1);
    control->dynamicCall("SetPenWidth(int)", 10);
    control->dynamicCall("SetBkColor(int)", 0xffffff);
    control->dynamicCall("SetPenColor(int)", 1);
    control->dynamicCall("SetButtonFontSize(int)", 25);
    control->dynamicCall("SetSignatureFrame(int, int, int, int, int, int)", 1, 1, layout.frame.width(),
                         layout.frame.height(), 2, 0x010101);
    control->dynamicCall(setButton, 0, QStringLiteral("确认"), layout.buttons[0].x(), layout.buttons[0].y(),
                         buttonWidth, buttonHeight);
    control->dynamicCall(setButton, 1, QStringLiteral("取消"), layout.buttons[1].x(), layout.buttons[1].y(),
                         buttonWidth, buttonHeight);
    control->dynamicCall(setButton, 2, QStringLiteral("重签"), layout.buttons[2].x(), layout.buttons[2].y(),
                         buttonWidth, buttonHeight);
    control->dynamicCall("SetTimeout(int)", signingTimeout);
    const QVariant result =
        control->dynamicCall("StartSignature(const QString&, int, int,int, int)", QStringLiteral("手写签字"),
                             window.x(), window.y(), window.width(), window.height());

    bool isNumber = false;
    const int signing = result.toInt(&isNumber);
    QString base64;
    if (result.isValid() && isNumber && signing == confirmedSignature)
        base64 = keepSignature(*control);
    else if (created)
        ENGINE_LOG << "the signing ended without a signature:" << (result.isValid() ? result.toString() : "no result");

    control->dynamicCall("CancelSignature()");
    control->clear();
    return base64;
}

QString quorl_socket::Signature::keepSignature(SignatureControlHost &control) const
{
    const QString path = defaultSaveFolder() + QLatin1Char('/') + QLatin1String(signatureFileName);
    if (!saveSignatureFile(control, path))
        ENGINE_LOG << "the signature file could not be written";
    const QString base64 = control.dynamicCall("GetBase64Signature()").toString();
    ENGINE_LOG << "signature of" << base64.size() << "base64 characters";
    return base64;
}
