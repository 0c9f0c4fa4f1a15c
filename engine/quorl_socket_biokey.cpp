#include "configvalues.h"
#include "imagebase64.h"
#include "librarytext.h"
#include "ownedhandles.h"
#include "photonaming.h"
#include "quorlDll.h"
#include "quorl_socket.h"

#include <QDir>

namespace {

constexpr int biokeyFeatureEvent = 8;
constexpr int biokeyTemplateEvent = 4;

// The pending name, taken once, or the fixed default; nothing when it names no file.
std::optional<QString> takeBiokeyBaseName()
{
    return takeFileBaseName(QStringLiteral("Biokey"));
}

// A file below the fingerprint folder.
QString biokeyFilePath(const QString &baseName, const QString &suffix)
{
    return QDir::toNativeSeparators(configValue(g_figerinfoSavePath) + QLatin1Char('/') + baseName + suffix);
}

}  // namespace

struct quorl_socket::Biokey
{
    quorl_socket &engine;

    static void QUORL_CALL captured(int event, void *user);
    // "InitBiokey_success!" / "InitBiokey_failed!" when it initialises; replyWhenReady also
    // when the reader was ready already.
    void initOnDemand(bool replyWhenReady) const;
};

// Comes on the reader's thread and touches no engine member: the replies reach the page queued
// through the GUI thread. The pending name is taken in one locked step, so it names this image only.
void QUORL_CALL quorl_socket::Biokey::captured(int event, void *user)
{
    if (event != biokeyFeatureEvent && event != biokeyTemplateEvent)
        return;
    const bool feature = event == biokeyFeatureEvent;
    const OwnedImage image(QuorlGlobal_GetBiokeyImage());
    if (!image)
        return;
    const std::optional<QString> baseName = takeBiokeyBaseName();
    const QString path =
        baseName ? biokeyFilePath(*baseName, feature ? QStringLiteral("Img1.jpg") : QStringLiteral("Img2.jpg"))
                 : QString();
    const bool saved = baseName && QuorlImage_Save(image.get(), libraryText(path), 0) != 0;
    const QString base64 = imageBase64(image.get(), 0);
    auto *engine = static_cast<quorl_socket *>(user);
    // A file that was not written is not named.
    emit engine->s_sendPrintInfo(
        (feature ? QStringLiteral("GetBiokeyFeature_success!") : QStringLiteral("GetBiokeyTemplate_success!"))
        + (saved ? path : QString()));
    emit engine->s_sendPrintInfo(
        (feature ? QStringLiteral("BiokeyFeatureBase64:") : QStringLiteral("BiokeyTemplateBase64:")) + base64);
}

void quorl_socket::Biokey::initOnDemand(bool replyWhenReady) const
{
    if (engine.biokeyInited) {
        if (replyWhenReady)
            emit engine.s_sendPrintInfo(QStringLiteral("InitBiokey_success!"));
        return;
    }
    if (QuorlGlobal_InitBiokey(&Biokey::captured, &engine)) {
        engine.biokeyInited = true;
        emit engine.s_sendPrintInfo(QStringLiteral("InitBiokey_success!"));
    } else {
        emit engine.s_sendPrintInfo(QStringLiteral("InitBiokey_failed!"));
    }
}

HandlerEnd quorl_socket::initBiokey(const Request &)
{
    Biokey{*this}.initOnDemand(true);
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::deinitBiokey(const Request &)
{
    if (biokeyInited) {
        stopBiokey();
        emit s_sendPrintInfo(QStringLiteral("DeinitBiokey!"));
    }
    return HandlerEnd::Finished;
}

// One capture at a time: starting one stops the other. A failed initialisation still lets the
// library decide whether a capture starts.
HandlerEnd quorl_socket::getBiokeyFeature(const Request &)
{
    Biokey{*this}.initOnDemand(false);
    QuorlGlobal_StopGetBiokeyTemplate();
    if (QuorlGlobal_GetBiokeyFeature(&Biokey::captured, this))
        emit s_sendPrintInfo(QStringLiteral("Please press your fingers!"));
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::getBiokeyTemplate(const Request &)
{
    Biokey{*this}.initOnDemand(false);
    QuorlGlobal_StopGetBiokeyFeature();
    if (QuorlGlobal_GetBiokeyTemplate(&Biokey::captured, this))
        emit s_sendPrintInfo(QStringLiteral("Please press your fingers!"));
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::stopBiokeyFeature(const Request &)
{
    if (QuorlGlobal_StopGetBiokeyFeature())
        emit s_sendPrintInfo(QStringLiteral("StopGetBiokeyFeature!"));
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::stopBiokeyTemplate(const Request &)
{
    if (QuorlGlobal_StopGetBiokeyTemplate())
        emit s_sendPrintInfo(QStringLiteral("StopGetBiokeyTemplate!"));
    return HandlerEnd::Finished;
}

// A match saves both data blocks under one pending name, taken here like every other saver takes
// it, so the next saved file does not reuse it. Without a feature or a template the dispatcher
// writes no exit line.
HandlerEnd quorl_socket::biokeyVerify(const Request &)
{
    QuorlGlobal_StopGetBiokeyFeature();
    QuorlGlobal_StopGetBiokeyTemplate();
    const OwnedMemory feature(QuorlGlobal_GetBiokeyFeatureData());
    if (!feature) {
        emit s_sendPrintInfo(QStringLiteral("not find BiokeyFeature!"));
        return HandlerEnd::ReturnedEarly;
    }
    OwnedMemory templ(QuorlGlobal_GetBiokeyTemplateData());
    if (!templ) {
        emit s_sendPrintInfo(QStringLiteral("not find BiokeyTemplate!"));
        return HandlerEnd::ReturnedEarly;
    }
    const int score = QuorlGlobal_BiokeyVerify(templ.get(), feature.get());
    if (score > 0) {
        if (const std::optional<QString> baseName = takeBiokeyBaseName()) {
            QuorlMemory_Save(feature.get(), libraryText(biokeyFilePath(*baseName, QStringLiteral("Fea.dat"))));
            QuorlMemory_Save(templ.get(), libraryText(biokeyFilePath(*baseName, QStringLiteral("Tem.dat"))));
        }
        emit s_sendPrintInfo(QStringLiteral("BiokeyVerify_success:") + QString::number(score));
    } else {
        emit s_sendPrintInfo(QStringLiteral("BiokeyVerify_failed"));
    }
    templ.reset();  // template first, then the feature
    return HandlerEnd::Finished;
}

void quorl_socket::stopBiokey()
{
    if (!biokeyInited)
        return;
    QuorlGlobal_StopGetBiokeyFeature();
    QuorlGlobal_StopGetBiokeyTemplate();
    QuorlGlobal_DeinitBiokey();
    biokeyInited = false;
}
