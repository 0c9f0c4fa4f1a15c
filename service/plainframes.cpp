/*
 * Builds JSON messages by joining bytes, for values that need no escaping. Each text is first
 * scanned by writtenAsItStands and only then copied by appendPlain, which checks nothing itself.
 * signalFrame puts a WebSocket header before its text, while plainMessageText returns the text
 * alone. Both give up with a null array at the first value that does not fit, so callers must test
 * for null before sending.
 */
#include "plainframes.h"

#include "textframe.h"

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
        // The unsigned subtraction tests both ends of the range at once: 0x1f wraps to a huge
        // number and 0x7f gives 0x5f, both above 0x5e, while 0x7e gives exactly 0x5e and passes.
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
    // The rest is shorter than a block; an empty text finds nothing and counts as plain.
    return anyNotStanding(characters, left) == 0;
}

// Keeps the low byte of each character, which is right only for text already checked. __restrict
// promises that the two buffers do not overlap.
inline void narrowBlock(const ushort *__restrict characters, char *__restrict bytes, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[i] = char(characters[i]);
}

// Appends text known to be plain (ASCII) as its bytes, in whole blocks as above.
void appendPlain(QByteArray &bytes, const QString &text)
{
    constexpr int block = 1024;
    const int at = bytes.size();
    bytes.resize(at + text.size());
    const ushort *characters = text.utf16();
    // Taken after the resize, which may move the buffer.
    char *to = bytes.data() + at;
    int left = text.size();
    for (; left >= block; left -= block, characters += block, to += block)
        narrowBlock(characters, to, block);
    narrowBlock(characters, to, left);
}

// On false nothing of the value was appended, but the caller's buffer already holds its key and
// must be dropped.
bool appendValue(QByteArray &text, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        text.append("null");
        return true;
    case QJsonValue::Bool:
        text.append(value.toBool() ? "true" : "false");
        return true;
    case QJsonValue::Double: {
        const QCborValue number = QCborValue::fromJsonValue(value);
        // 3.0 arrives here as the integer 3 and is written; 2.5 stays a double and is refused, as
        // is 2^53 + 1.
        if (!number.isInteger() || qAbs(number.toInteger()) > largestPlainNumber)
            return false;
        text.append(QByteArray::number(number.toInteger()));
        return true;
    }
    case QJsonValue::String: {
        const QString string = value.toString();
        if (!writtenAsItStands(string))
            return false;
        text.append('"');
        appendPlain(text, string);
        text.append('"');
        return true;
    }
    // Arrays, objects and undefined values make the whole message fall back.
    default:
        return false;
    }
}

}  // namespace

QByteArray signalFrame(const QString &objectId, int signalIndex, const QString &argument)
{
    if (!writtenAsItStands(argument) || !writtenAsItStands(objectId))
        return QByteArray();
    const QByteArray start = QByteArrayLiteral(R"({"args":[")");
    const QByteArray object = QByteArrayLiteral(R"("],"object":")");
    const QByteArray signal = QByteArrayLiteral(R"(","signal":)");
    const QByteArray end = QByteArrayLiteral(R"(,"type":1})");
    const QByteArray index = QByteArray::number(signalIndex);
    // The header states the length, so it is summed before anything is written; plain text takes
    // one byte a character. For "ok", object "dialog" and index 5 this is 10 + 2 + 13 + 6 + 11 + 1
    // + 10 = 53.
    const qint64 textBytes = qint64(start.size()) + argument.size() + object.size() + objectId.size() + signal.size()
                             + index.size() + end.size();
    QByteArray frame = textFrameHeader(textBytes);
    frame.reserve(int(frame.size() + textBytes));
    frame.append(start);
    appendPlain(frame, argument);
    frame.append(object);
    appendPlain(frame, objectId);
    frame.append(signal);
    frame.append(index);
    frame.append(end);
    return frame;
}

QByteArray plainMessageText(const QJsonObject &message)
{
    QByteArray text;
    text.reserve(64);
    text.append('{');
    // QJsonObject iterates in key order, so "data" comes before "id" and "type" however they were
    // inserted.
    for (auto entry = message.constBegin(); entry != message.constEnd(); ++entry) {
        if (!writtenAsItStands(entry.key()))
            return QByteArray();
        if (entry != message.constBegin())
            text.append(',');
        text.append('"');
        appendPlain(text, entry.key());
        text.append("\":");
        if (!appendValue(text, entry.value()))
            return QByteArray();
    }
    text.append('}');
    return text;
}
