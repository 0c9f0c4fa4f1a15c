#include "readerpage.h"

#include <QDir>
#include <QTest>

ReaderCounter::ReaderCounter(const QJsonObject &readers, const QJsonArray &cameras)
    : rig(cameras, readers)
    , m_cameras(cameras)
{
}

std::unique_ptr<PageClient> ReaderCounter::open()
{
    QDir().mkpath(idFolder());
    return rig.start() ? rig.openPage() : nullptr;
}

int ReaderCounter::rigLoads() const
{
    return rig.traceLines().filter(QStringLiteral("rig: loaded")).size();
}

// The stand-in re-reads its rig at most every 100 ms, on its next call: a reader's thread
// calls it all the time, a one-shot read only when it runs. So this waits until a thread
// has seen the change, or long enough that the next call must see it.
void ReaderCounter::change(const QJsonObject &readers)
{
    const int loads = rigLoads();
    rig.write(m_cameras, readers);
    static_cast<void>(QTest::qWaitFor([&] { return rigLoads() > loads; }, 250));
}

QString ReaderCounter::idFolder()
{
    return rig.service().homeDir() + QStringLiteral("/scanPhoto");
}

bool ReaderCounter::finish(const QStringList &secrets)
{
    const bool stopped = rig.stop();
    const QStringList errors = rig.traceErrors();
    const QString log = rig.service().logText();
    bool logClean = !log.contains(QStringLiteral("/9j/"));  // the start of every JPEG in base64
    for (const QString &secret : secrets) {
        if (log.contains(secret)) {
            qWarning("the log holds card data");
            logClean = false;
        }
    }
    if (!errors.isEmpty())
        qWarning() << errors;
    return stopped && errors.isEmpty() && logClean;
}

QStringList send(PageClient &page, const QStringList &request)
{
    page.clearSignals();
    const QString method = request.size() > 1 ? QStringLiteral("get_functionTypes") : QStringLiteral("get_actionType");
    if (!page.call(method, request))
        return {QStringLiteral("no answer")};
    return replies(page);
}

QStringList awaitReplies(PageClient &page, int count)
{
    page.waitForSignal(QStringLiteral("sendPrintInfo"), count);
    return replies(page);
}

QStringList idCardHolder()
{
    return {"张三",
            "男",
            "汉",
            "1980",
            "01",
            "02",
            "北京市东城区 景山前街4号",
            "110101198001020034",
            "北京市公安局东城分局",
            "2015",
            "03",
            "04",
            "2035",
            "03",
            "04"};
}

QStringList idCardSecrets(const QStringList &fields)
{
    return {fields[0], fields[6], fields[7].left(10)};
}

QJsonObject card(const QStringList &fields)
{
    return {{QStringLiteral("fields"), QJsonArray::fromStringList(fields)}};
}

QJsonObject idReader(const QJsonValue &card)
{
    return {{QStringLiteral("idReader"), QJsonObject{{QStringLiteral("card"), card}}}};
}

QString cardText(const QStringList &fields)
{
    return fields.join(QLatin1Char(' ')) + QLatin1Char(' ');
}

bool staysSilent(PageClient &page)
{
    const int before = page.signalCount(QStringLiteral("sendPrintInfo"));
    // Several times the readers' polling period and the rig's re-read.
    return !page.waitForSignal(QStringLiteral("sendPrintInfo"), before + 1, 600);
}

QString payload(const QString &reply, const QString &tag)
{
    return reply.startsWith(tag) ? reply.mid(tag.size()) : QString();
}

QString threadOf(const QStringList &trace, const QString &text)
{
    for (const QString &line : trace) {
        if (line.contains(text))
            return line.section(QLatin1Char(' '), 1, 1);
    }
    return QString();
}
