#pragma once

// A page on a counter with card readers, and no camera unless the test gives one:
//
//     ReaderCounter counter(idReader(card(holder)));
//     auto page = counter.open();
//     QCOMPARE(send(*page, {"singleReadIDCard"}), ...);
//     QVERIFY(counter.finish({holder[0]}));        // clean exit, clean trace, nothing secret logged

#include "rigtrace.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <memory>

class ReaderCounter
{
public:
    explicit ReaderCounter(const QJsonObject &readers, const QJsonArray &cameras = QJsonArray());

    // Starts the service (the default ID photo folder made) and opens a page.
    std::unique_ptr<PageClient> open();
    // Replaces what the readers hold while the service runs.
    void change(const QJsonObject &readers);
    // $HOME/scanPhoto of the service.
    QString idFolder();
    // Stops the service: true for a clean exit, a trace without errors (misuse, handles
    // alive at shutdown) and a log that holds none of the secrets and no photo.
    bool finish(const QStringList &secrets);

    CameraRig rig;

private:
    int rigLoads() const;

    QJsonArray m_cameras;
};

// A resident ID card's fields as the reader gives them (name, sex, nation, birth year, month and
// day, address, number, issuer, valid from and to).
QStringList idCardHolder();
// The holder's name, address and number: never in the log.
QStringList idCardSecrets(const QStringList &fields);
// The ID reader holding a card with these fields.
QJsonObject card(const QStringList &fields);
QJsonObject idReader(const QJsonValue &card);
// The card's text as the page gets it: every field followed by one blank.
QString cardText(const QStringList &fields);

// Sends an action, or a command when arguments follow; the replies it brought.
QStringList send(PageClient &page, const QStringList &request);
// Waits for `count` replies that come later (from a reader's thread); the replies so far.
QStringList awaitReplies(PageClient &page, int count);
// True when no reply comes within a while.
bool staysSilent(PageClient &page);

// What follows the tag; empty when the reply has another tag.
QString payload(const QString &reply, const QString &tag);

// The thread ("t4711") of the first trace line that contains the text.
QString threadOf(const QStringList &trace, const QString &text);
