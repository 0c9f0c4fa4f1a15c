#include "configvalues.h"
#include "enginelog.h"
#include "imagebase64.h"
#include "librarytext.h"
#include "photonaming.h"
#include "quorlDll.h"
#include "quorl_socket.h"

#include <QCoreApplication>
#include <QDir>
#include <QSize>
#include <QThread>

#include <memory>
#include <optional>

namespace {

constexpr int idCardFieldCount = 15;
constexpr int faceImageKind = 1;
constexpr int cardReadEvent = 1;
constexpr int base64FlagsPlain = 0;
constexpr int base64FlagsWithFile = 128;
constexpr unsigned long icReaderSettleMs = 100;

// Print size of each layout at 96 pixels per inch, each side truncated only after
// doubling: 26 x 32 mm for the face, the ID-1 card (85.6 x 54 mm) for one side,
// twice its height or its width for both sides.
struct LayoutSize
{
    int kind;
    int width;
    int height;
};
constexpr LayoutSize layoutSizes[] = {
    {1, 98, 120}, {2, 323, 204}, {3, 323, 204}, {4, 323, 408}, {5, 323, 408}, {6, 647, 204}, {7, 647, 204},
};

QSize layoutSize(int kind)
{
    for (const LayoutSize &layout : layoutSizes) {
        if (layout.kind == kind)
            return QSize(layout.width, layout.height);
    }
    return QSize();
}

// The card just read: its text (every field followed by one blank), an image of the
// asked kind that the caller owns, and that image's base64 text.
struct CardRead
{
    QString text;
    QuorlImage image = nullptr;
    QString base64;
};

// A text or image the library cannot give makes the whole read fail, so nothing null
// reaches a later library call.
std::optional<CardRead> fetchCard(int kind, QSize printSize, int base64Flags)
{
    CardRead card;
    for (int index = 1; index <= idCardFieldCount; ++index) {
        const char16_t *field = QuorlGlobal_GetIdCardData(index);
        if (!field)
            return std::nullopt;
        card.text += QString::fromUtf16(field) + QLatin1Char(' ');
    }
    card.image = QuorlGlobal_GetIdCardImage(kind);
    if (!card.image)
        return std::nullopt;
    if (printSize.isValid())
        QuorlImage_Resize(card.image, printSize.width(), printSize.height(), 0);
    card.base64 = imageBase64(card.image, base64Flags);
    if (card.base64.isEmpty()) {
        QuorlImage_Release(card.image);
        return std::nullopt;
    }
    return card;
}

// A discerned card on its way to the engine's thread; its image goes back to the
// library unless the engine takes it (a card still queued when the engine goes).
class DiscernedCard
{
public:
    explicit DiscernedCard(CardRead card)
        : m_card(std::move(card))
    {
    }
    ~DiscernedCard()
    {
        if (m_card.image)
            QuorlImage_Release(m_card.image);
    }
    DiscernedCard(const DiscernedCard &) = delete;
    DiscernedCard &operator=(const DiscernedCard &) = delete;

    const CardRead &card() const { return m_card; }
    QuorlImage takeImage() { return std::exchange(m_card.image, nullptr); }

private:
    CardRead m_card;
};

// Where an ID photo is saved: the pending name, taken once, or "idface"; nothing when
// the pending name names no file.
std::optional<QString> idPhotoPath()
{
    const std::optional<QString> base = takeFileBaseName(QStringLiteral("idface"));
    if (!base)
        return std::nullopt;
    return QDir::toNativeSeparators(configValue(g_idinfoSavePath) + QLatin1Char('/') + *base + QStringLiteral(".jpg"));
}

}  // namespace

struct quorl_socket::IdCard
{
    // Runs on the library's thread and touches no engine member: the card goes to the
    // engine's thread, which alone replaces idCardImage.
    static void QUORL_CALL discerned(int event, void *user);
    static void takeDiscerned(quorl_socket &engine, DiscernedCard &discerned);
    static void freeReaders(quorl_socket &engine);
    static std::optional<CardRead> readOne(quorl_socket &engine, int kind, QSize printSize, int base64Flags);
    static void replaceImage(quorl_socket &engine, QuorlImage image, int kind);
    static void savePhoto(quorl_socket &engine, int flags);
};

void QUORL_CALL quorl_socket::IdCard::discerned(int event, void *user)
{
    if (event != cardReadEvent)
        return;
    std::optional<CardRead> card = fetchCard(faceImageKind, QSize(), base64FlagsPlain);
    if (!card)
        return;
    auto *engine = static_cast<quorl_socket *>(user);
    auto handed = std::make_shared<DiscernedCard>(std::move(*card));
    QMetaObject::invokeMethod(
        engine, [engine, handed] { takeDiscerned(*engine, *handed); }, Qt::QueuedConnection);
}

// A card that arrives after the discern was stopped is dropped.
void quorl_socket::IdCard::takeDiscerned(quorl_socket &engine, DiscernedCard &discerned)
{
    if (!engine.idDiscernRunning)
        return;
    emit engine.s_sendPrintInfo(QStringLiteral("IDcardInfo:") + discerned.card().text);
    replaceImage(engine, discerned.takeImage(), faceImageKind);
    emit engine.s_sendPrintInfo(QStringLiteral("idFaceInfo:") + discerned.card().base64);
    takeSaveName();
}

// Neither reader restarts after the one-shot read.
void quorl_socket::IdCard::freeReaders(quorl_socket &engine)
{
    if (engine.readerRunning) {
        engine.stopCardReader();
        QThread::msleep(icReaderSettleMs);
    }
    engine.stopIdCardDiscern();
}

// One card read between the reader's init and deinit; none, after the failure reply,
// when there was no card or the library could not give all of it.
std::optional<CardRead> quorl_socket::IdCard::readOne(quorl_socket &engine, int kind, QSize printSize, int base64Flags)
{
    freeReaders(engine);
    QuorlGlobal_InitIdCard(0, &engine);
    std::optional<CardRead> card;
    if (QuorlGlobal_ReadIdCard())
        card = fetchCard(kind, printSize, base64Flags);
    QuorlGlobal_DeinitIdCard();
    if (!card)
        emit engine.s_sendPrintInfo(QStringLiteral("singleReadIDCard_readFail"));
    return card;
}

// The face comparison takes only the face photo, so what is held is told with the image.
void quorl_socket::IdCard::replaceImage(quorl_socket &engine, QuorlImage image, int kind)
{
    if (engine.idCardImage)
        QuorlImage_Release(engine.idCardImage);
    engine.idCardImage = image;
    engine.idCardImageIsFacePhoto = kind == faceImageKind;
}

// A photo that cannot be written sends nothing more; the pending name is used up either way.
void quorl_socket::IdCard::savePhoto(quorl_socket &engine, int flags)
{
    const std::optional<QString> path = idPhotoPath();
    if (path && QuorlImage_Save(engine.idCardImage, libraryText(*path), flags))
        emit engine.s_sendPrintInfo(QStringLiteral("idFaceFilepath:") + *path);
}

void quorl_socket::readIdCardInfo()
{
    ENGINE_LOG;
    if (const std::optional<CardRead> card = IdCard::readOne(*this, faceImageKind, QSize(), base64FlagsPlain)) {
        emit s_sendPrintInfo(QStringLiteral("IDcardInfo:") + card->text);
        IdCard::replaceImage(*this, card->image, faceImageKind);
        emit s_sendPrintInfo(QStringLiteral("idFaceInfo:") + card->base64);
        takeSaveName();
    }
    ENGINE_LOG << "readIdCardInfo:done";
}

void quorl_socket::readIdCardInfo2()
{
    ENGINE_LOG;
    if (const std::optional<CardRead> card = IdCard::readOne(*this, faceImageKind, QSize(), base64FlagsWithFile)) {
        IdCard::replaceImage(*this, card->image, faceImageKind);
        emit s_sendPrintInfo(QStringLiteral("IDcardInfo:") + card->text + QStringLiteral("8********8") + card->base64);
        IdCard::savePhoto(*this, base64FlagsWithFile);
    }
    ENGINE_LOG << "readIdCardInfo2:done";
}

HandlerEnd quorl_socket::singleReadIdCard(const Request &)
{
    readIdCardInfo();
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::singleReadIdCard2(const Request &)
{
    readIdCardInfo2();
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::getIdcardImage(const Request &request)
{
    const int kind = request.type2.toInt();
    if (const std::optional<CardRead> card = IdCard::readOne(*this, kind, layoutSize(kind), base64FlagsPlain)) {
        emit s_sendPrintInfo(QStringLiteral("IDcardInfo:") + card->text);
        IdCard::replaceImage(*this, card->image, kind);
        emit s_sendPrintInfo(QStringLiteral("idFaceInfo:") + card->base64);
        IdCard::savePhoto(*this, base64FlagsPlain);
    }
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::startIdCard(const Request &)
{
    stopCardReader();
    if (idDiscernRunning) {
        ENGINE_LOG << "startIDCard_repeat";
        emit s_sendPrintInfo(QStringLiteral("startIDCard_repeat"));
        return HandlerEnd::Finished;
    }
    QuorlGlobal_InitIdCard(0, this);
    if (QuorlGlobal_DiscernIdCard(&IdCard::discerned, this)) {
        idDiscernRunning = true;
        ENGINE_LOG << "startIDCard_success";
        emit s_sendPrintInfo(QStringLiteral("startIDCard_success"));
    } else {
        // Nothing would ever release a reader whose discern never ran.
        QuorlGlobal_DeinitIdCard();
        ENGINE_LOG << "startIDCard_failed";
        emit s_sendPrintInfo(QStringLiteral("startIDCard_failed"));
    }
    return HandlerEnd::Finished;
}

HandlerEnd quorl_socket::stopIdCard(const Request &)
{
    stopIdCardDiscern();
    ENGINE_LOG << "stopIDCard";
    emit s_sendPrintInfo(QStringLiteral("stopIDCard"));
    return HandlerEnd::Finished;
}

void quorl_socket::stopIdCardDiscern()
{
    if (!idDiscernRunning)
        return;
    QuorlGlobal_StopIdCardDiscern();
    idDiscernRunning = false;
    QuorlGlobal_DeinitIdCard();
}

// At exit the ID card layer is let go whether or not it ran. Cards the discern handed
// over that the engine has not taken yet give their photos back before the library goes.
void quorl_socket::deinitIdCard()
{
    if (idDiscernRunning) {
        QuorlGlobal_StopIdCardDiscern();
        idDiscernRunning = false;
    }
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    QuorlGlobal_DeinitIdCard();
}
