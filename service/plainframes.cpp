#include "plainframes.h"

#include <QCborValue>

namespace {

// Larger whole numbers are written as JSON writes doubles.
const qint64 largestPlainNumber = qint64(1) << 53;

// Nonzero when any of the characters is one that JSON would escape or write otherwise.
inline unsigned anyNotStanding(const ushort *characters, int count)
{
    unsigned found = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned code = characters[i];
        found |= unsigned(code - 0x20u > 0x5eu) | unsigned(code == 0x22u) | unsigned(code == 0x5cu);
    }
    return found;
}

// Branch-free over whole blocks of a fixed length, which the compiler turns into vector code, so
// that a file's piece of 20 million characters is looked at quickly.
bool writtenAsItStands(const QString &text)
{
    constexpr int block = 1024;
    const ushort *characters = text.utf16();
    int left = text.size();
    for (; left >= block; left -= block, characters += block) {
        if (anyNotStanding(characters, block))
            return false;
    }
    return anyNotStanding(characters, left) == 0;
}

bool appendValue(QString &frame, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        frame.append(QLatin1String("null"));
        return true;
    case QJsonValue::Bool:
        frame.append(value.toBool() ? QLatin1String("true") : QLatin1String("false"));
        return true;
    case QJsonValue::Double: {
        const QCborValue number = QCborValue::fromJsonValue(value);
        if (!number.isInteger() || qAbs(number.toInteger()) > largestPlainNumber)
            return false;
        frame.append(QString::number(number.toInteger()));
        return true;
    }
    case QJsonValue::String: {
        const QString text = value.toString();
        if (!writtenAsItStands(text))
            return false;
        frame.append(QLatin1Char('"'));
        frame.append(text);
        frame.append(QLatin1Char('"'));
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

QString signalFrame(const QString &objectId, int signalIndex, const QString &argument)
{
    if (!writtenAsItStands(argument) || !writtenAsItStands(objectId))
        return QString();
    const QLatin1String start(R"({"args":[")");
    const QLatin1String object(R"("],"object":")");
    const QLatin1String signal(R"(","signal":)");
    const QLatin1String end(R"(,"type":1})");
    const QString index = QString::number(signalIndex);
    QString frame;
    frame.reserve(start.size() + argument.size() + object.size() + objectId.size() + signal.size() + index.size()
                  + end.size());
    frame.append(start);
    frame.append(argument);
    frame.append(object);
    frame.append(objectId);
    frame.append(signal);
    frame.append(index);
    frame.append(end);
    return frame;
}

QString plainMessageFrame(const QJsonObject &message)
{
    QString frame;
    frame.reserve(64);
    frame.append(QLatin1Char('{'));
    for (auto entry = message.constBegin(); entry != message.constEnd(); ++entry) {
        if (!writtenAsItStands(entry.key()))
            return QString();
        if (entry != message.constBegin())
            frame.append(QLatin1Char(','));
        frame.append(QLatin1Char('"'));
        frame.append(entry.key());
        frame.append(QLatin1String("\":"));
        if (!appendValue(frame, entry.value()))
            return QString();
    }
    frame.append(QLatin1Char('}'));
    return frame;
}
