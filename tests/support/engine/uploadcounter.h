#pragma once

// A counter with a terminal service: the stand-in cameras, the running service pointed at a
// TerminalServer, and a loaded page ("two": both cameras open).
//
//     UploadCounter counter;
//     counter.server.setAnswer(startOrderPath(), TerminalServer::json(R"({"code":0,"data":"A1"})"));
//     QVERIFY(counter.open());
//     QVERIFY(counter.action("startUploadVideoPri"));

#include "rigtrace.h"
#include "stillpage.h"
#include "terminalserver.h"
#include "testfiles.h"

#include <QFile>
#include <QNetworkInterface>

#include <memory>

// The terminal number as the service computes it: the first interface that is up, running and
// not the loopback.
inline QString terminalNumber()
{
    for (const QNetworkInterface &candidate : QNetworkInterface::allInterfaces()) {
        const auto flags = candidate.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return candidate.hardwareAddress().replace(QLatin1Char(':'), QLatin1Char('-'));
    }
    return {};
}

inline QString startOrderPath()
{
    return QStringLiteral("/api/terminal/startOrderHandle/") + terminalNumber();
}

inline QString stopOrderPath()
{
    return QStringLiteral("/api/terminal/stopOrderHandle/") + terminalNumber();
}

inline QString pingPath()
{
    return QStringLiteral("/api/terminal/ping/") + terminalNumber();
}

inline QString uploadPath()
{
    return QStringLiteral("/api/terminal/upload");
}

// "METHOD path" of each request.
inline QStringList requestLines(const QList<RecordedRequest> &requests)
{
    QStringList lines;
    for (const RecordedRequest &request : requests)
        lines << QString::fromLatin1(request.method + ' ' + request.path);
    return lines;
}

// Whether an upload request carries the file: the photo flag, the terminal number, and the file
// under the name the service gives it, byte for byte.
inline bool uploadsFile(const RecordedRequest &request, const QString &file)
{
    const QList<MultipartPart> parts = multipartParts(request);
    return parts.size() == 3 && parts.at(2).headers.value(0).second.endsWith("filename=" + file.toUtf8())
           && parts.at(2).body == fileBytes(file);
}

// The terminal service's answers that open orders A1 and B2.
inline const TerminalServer::Answer orderA1 = TerminalServer::json(R"({"code":0,"msg":"ok","data":"A1"})");
inline const TerminalServer::Answer orderB2 = TerminalServer::json(R"({"code":0,"msg":"ok","data":"B2"})");

inline bool recordingStarted(const CameraRig &rig)
{
    return !traceCalls(rig, {"QuorlGlobal_VideoCapStart"}).isEmpty();
}

struct UploadCounter
{
    explicit UploadCounter(bool withTerminalHost = true)
        : rig(stillCameras())
    {
        if (server.listen() && withTerminalHost)
            rig.service().setIniValue(QStringLiteral("https/terminalHost"), server.host());
    }

    bool open()
    {
        page = openLoadedPage(rig);
        return page != nullptr;
    }

    // Runs the action to its end; the service may wait for the terminal service meanwhile.
    bool action(const QString &name) { return page->call(QStringLiteral("get_actionType"), {name}, 60000); }

    bool waitForReply(const QString &reply, int count = 1)
    {
        return page->waitFor([&] { return replies(*page).count(reply) >= count; }, 30000);
    }

    // The recording file of an order, below the default folder of the service's home.
    QString orderFile(const QString &orderId)
    {
        return rig.service().homeDir() + QStringLiteral("/scanPhoto/") + orderId + QStringLiteral(".mp4");
    }

    // Stops the service and tells whether it ended cleanly with a clean trace.
    bool stopCleanly() { return rig.stop() && rig.traceErrors().isEmpty(); }

    TerminalServer server;
    CameraRig rig;
    std::unique_ptr<PageClient> page;
};
