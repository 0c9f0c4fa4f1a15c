/*
 * Turns the JSON text of a rig file into a RigState, or into one message that names the value that
 * was wrong. parseRig checks the syntax and the root object, then toRig starts from the built-in
 * rig and passes the value of each known key to the converter for that section. The converters
 * lean on small checked readers such as toInt and toText, which are given the path of the value
 * along with the value itself. The first bad value throws a ParseError, which parseRig catches, so
 * a file is taken whole or not at all.
 */
#include "quorl/rig/Rig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorl::rig {

namespace {

// Carries the finished message from any depth of the converters straight up to parseRig, so the
// functions between need no error return of their own.
struct ParseError
{
    QString message;
};

// Joins the path and the expected form into one message, as in "cameras[0].fps: expected a
// positive number". Because it does not return, the code after a failed check can rely on the
// value having the right form without an else branch. The expected text is decoded as Latin-1, so
// keep the literals within that character set.
[[noreturn]] void fail(const QString &where, const char *expected)
{
    throw ParseError{where + QStringLiteral(": expected ") + QString::fromLatin1(expected)};
}

int toInt(const QJsonValue &value, const QString &where)
{
    // isDouble holds for whole numbers too. Without this test a text or a missing key would
    // quietly become 0.
    if (!value.isDouble())
        fail(where, "a number");
    return value.toInt();
}

// A missing key arrives as an undefined value and fails here like a wrong type, so callers test
// contains first where a key may be left out.
QString toText(const QJsonValue &value, const QString &where)
{
    if (!value.isString())
        fail(where, "a text");
    return value.toString();
}

QJsonObject toObject(const QJsonValue &value, const QString &where)
{
    // Qt's toObject gives an empty object for other types, which would look like an object with no
    // keys set instead of an error.
    if (!value.isObject())
        fail(where, "an object");
    return value.toObject();
}

// An empty list passes; a caller that needs a certain length checks it afterwards.
QJsonArray toArray(const QJsonValue &value, const QString &where)
{
    if (!value.isArray())
        fail(where, "a list");
    return value.toArray();
}

// Reads #rrggbb as one number with red in the highest of the three bytes, so #3050c8 gives
// 0x3050c8.
quint32 toColor(const QJsonValue &value, const QString &where)
{
    const QString text = toText(value, where);
    bool ok = false;
    const uint rgb = text.mid(1).toUInt(&ok, 16);
    // The parse alone is not enough: toUInt also takes fewer digits, as in #fff, and mid(1) drops
    // the first character whatever it is. Hence the separate tests for the length and the #.
    if (text.size() != 7 || !text.startsWith(QLatin1Char('#')) || !ok)
        fail(where, "a colour #rrggbb");
    return rgb;
}

// Keeps the sizes in file order, so [[1280, 720], [640, 480]] gives 1280x720 first. An empty list
// gives an empty result.
QVector<QSize> toResolutions(const QJsonValue &value, const QString &where)
{
    QVector<QSize> sizes;
    const QJsonArray list = toArray(value, where);
    for (int i = 0; i < list.size(); ++i) {
        const QString at = where + QStringLiteral("[%1]").arg(i);
        const QJsonArray pair = toArray(list[i], at);
        // A pair of the wrong length becomes 0x0, so the check below refuses it with the same
        // message as a zero or negative side, and the two elements are read only when both exist.
        const QSize size(pair.size() == 2 ? toInt(pair[0], at) : 0, pair.size() == 2 ? toInt(pair[1], at) : 0);
        if (size.width() <= 0 || size.height() <= 0)
            fail(at, "[width, height] with positive numbers");
        sizes.append(size);
    }
    return sizes;
}

// Gives a camera without a colour of its own one from the table, starting again after six: index 7
// gives 7 % 6 = 1, which is 0x30a050. The index must not be negative, and the 6 has to follow the
// length of the table.
quint32 paletteColor(int index)
{
    static const quint32 palette[] = {0x3050c8, 0x30a050, 0xa0a0a0, 0xc05030, 0xb0a030, 0x8040b0};
    return palette[index % 6];
}

// Keeps the entries in file order, repeated ones included. Both type and text are required, as
// toText fails on a missing key.
QVector<RigBarcode> toBarcodes(const QJsonValue &value, const QString &where)
{
    static const QStringList symbologies = {QStringLiteral("qr"), QStringLiteral("code128"), QStringLiteral("ean13")};
    QVector<RigBarcode> barcodes;
    const QJsonArray list = toArray(value, where);
    for (int i = 0; i < list.size(); ++i) {
        const QString at = where + QStringLiteral("[%1]").arg(i);
        const QJsonObject object = toObject(list[i], at);
        RigBarcode barcode{toText(object[QLatin1String("type")], at + QStringLiteral(".type")),
                           toText(object[QLatin1String("text")], at + QStringLiteral(".text"))};
        // The match is exact, so "QR" in capitals is refused. A new symbology has to be added to
        // the list above and to this message.
        if (!symbologies.contains(barcode.symbology))
            fail(at + QStringLiteral(".type"), "qr, code128 or ean13");
        barcodes.append(barcode);
    }
    return barcodes;
}

// Builds one camera from its entry in the list. The index is the position in that list and feeds
// the error paths, the default name and the default colour. Other keys that are left out mostly
// keep the defaults of RigCamera; the resolutions and the subtypes derived from them are set
// below.
RigCamera toCamera(const QJsonValue &value, int index)
{
    const QString where = QStringLiteral("cameras[%1]").arg(index);
    const QJsonObject object = toObject(value, where);
    RigCamera camera;
    camera.name = object.contains(QLatin1String("name"))
                      ? toText(object[QLatin1String("name")], where + QStringLiteral(".name"))
                      : QStringLiteral("USB视频设备 %1").arg(index);
    if (object.contains(QLatin1String("type")))
        camera.type = toInt(object[QLatin1String("type")], where + QStringLiteral(".type"));
    camera.color = object.contains(QLatin1String("color"))
                       ? toColor(object[QLatin1String("color")], where + QStringLiteral(".color"))
                       : paletteColor(index);
    if (object.contains(QLatin1String("resolutions"))) {
        const QString at = where + QStringLiteral(".resolutions");
        const QJsonObject byType = toObject(object[QLatin1String("resolutions")], at);
        for (auto it = byType.begin(); it != byType.end(); ++it) {
            // Turns the format name into the code that keys the map, 1 for YUY2 and 2 for MJPG; 0
            // marks a name to be refused.
            const int code = it.key() == QLatin1String("YUY2") ? 1 : it.key() == QLatin1String("MJPG") ? 2 : 0;
            if (code == 0)
                fail(at + QLatin1Char('.') + it.key(), "MJPG or YUY2");
            // An empty size list still creates the entry, so its format counts in the subtypes
            // worked out below.
            camera.resolutions[code] = toResolutions(it.value(), at + QLatin1Char('.') + it.key());
        }
    } else {
        // Without a resolutions key the camera gets MJPG at two sizes. An empty object takes the
        // branch above instead and adds no format.
        camera.resolutions[2] = {{1280, 720}, {640, 480}};
    }
    // The map keys double as bits: YUY2 and MJPG together set 1 | 2 = 3. This must run after the
    // map is filled, and a further format would need a code with a bit of its own.
    for (auto it = camera.resolutions.cbegin(); it != camera.resolutions.cend(); ++it)
        camera.subtypes |= it.key();
    // Comes after the loop so that an explicit value replaces the derived bits; the two may then
    // differ.
    if (object.contains(QLatin1String("subtypes")))
        camera.subtypes = toInt(object[QLatin1String("subtypes")], where + QStringLiteral(".subtypes"));
    if (object.contains(QLatin1String("fps"))) {
        camera.fps = object[QLatin1String("fps")].toDouble();
        if (!(camera.fps > 0))
            fail(where + QStringLiteral(".fps"), "a positive number");
    }
    // A missing face and an explicit null are treated alike: both keep the default of RigCamera.
    const QJsonValue face = object[QLatin1String("face")];
    if (!face.isUndefined() && !face.isNull()) {
        const QJsonArray box = toArray(face, where + QStringLiteral(".face"));
        if (box.size() != 4)
            fail(where + QStringLiteral(".face"), "[left, top, width, height]");
        // Read as doubles, so fractional positions and sizes are kept.
        camera.face = QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble());
    }
    if (object.contains(QLatin1String("controls"))) {
        const QString at = where + QStringLiteral(".controls");
        const QJsonObject controls = toObject(object[QLatin1String("controls")], at);
        for (auto it = controls.begin(); it != controls.end(); ++it) {
            bool ok = false;
            // JSON keys are texts, so the property id has to be parsed: "5" becomes 5, while a
            // word such as "zoom" is refused.
            const int id = it.key().toInt(&ok);
            const QString entry = at + QLatin1Char('.') + it.key();
            if (!ok)
                fail(entry, "a decimal property id");
            const QJsonObject fields = toObject(it.value(), entry);
            CameraControl control;
            // Each field falls back to the default in CameraControl when it is missing or not a
            // whole number, so an entry may list just the fields it changes.
            control.min = fields.value(QLatin1String("min")).toInt(control.min);
            control.max = fields.value(QLatin1String("max")).toInt(control.max);
            control.step = fields.value(QLatin1String("step")).toInt(control.step);
            control.value = fields.value(QLatin1String("value")).toInt(control.value);
            camera.controls[id] = control;
        }
    }
    if (object.contains(QLatin1String("barcodes")))
        camera.barcodes = toBarcodes(object[QLatin1String("barcodes")], where + QStringLiteral(".barcodes"));
    return camera;
}

// Null gives a rig without liveness. That differs from leaving the key out, where toRig does not
// call this and the built-in value stays.
std::optional<RigLiveness> toLiveness(const QJsonValue &value)
{
    if (value.isNull())
        return std::nullopt;
    const QJsonObject object = toObject(value, QStringLiteral("liveness"));
    RigLiveness liveness;
    liveness.result = object.value(QLatin1String("result")).toInt(liveness.result);
    liveness.delayMs = object.value(QLatin1String("delayMs")).toInt(liveness.delayMs);
    // Writes the parsed object back without spacing and, as Qt sorts object keys, in a fixed
    // order. Two files that differ just in layout or key order thus give the same identity, while
    // a changed value gives another, even under a key that is not read here. The other sections
    // with an identity build it the same way.
    liveness.identity = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return liveness;
}

// The reader itself must be an object, but its card may be missing or null. Both give nullopt, so
// an icReader entry without a card also takes away a card from the built-in rig.
std::optional<RigIcCard> toIcCard(const QJsonValue &value)
{
    const QJsonObject reader = toObject(value, QStringLiteral("icReader"));
    const QJsonValue card = reader[QLatin1String("card")];
    if (card.isUndefined() || card.isNull())
        return std::nullopt;
    const QJsonObject object = toObject(card, QStringLiteral("icReader.card"));
    RigIcCard parsed;
    // Covers the card object alone, so a change elsewhere under icReader leaves the identity as it
    // was.
    parsed.identity = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // The cpu and social parts are independent: a card may have either, both or neither.
    if (object.contains(QLatin1String("cpu"))) {
        const QJsonObject cpu = toObject(object[QLatin1String("cpu")], QStringLiteral("icReader.parsed.cpu"));
        // toString and toBool fall back to an empty text and false, so these fields may be left
        // out.
        parsed.cpu =
            RigCpuCard{cpu.value(QLatin1String("number")).toString(), cpu.value(QLatin1String("contactless")).toBool()};
    }
    if (object.contains(QLatin1String("social"))) {
        const QJsonObject social = toObject(object[QLatin1String("social")], QStringLiteral("icReader.parsed.social"));
        parsed.social = RigSocialCard{social.value(QLatin1String("name")).toString(),
                                      social.value(QLatin1String("number")).toString()};
    }
    return parsed;
}

std::optional<RigIdCard> toIdCard(const QJsonValue &value)
{
    // The limit is also written out in the message below; change both together.
    constexpr int fieldCount = 15;
    const QJsonObject reader = toObject(value, QStringLiteral("idReader"));
    const QJsonValue card = reader[QLatin1String("card")];
    if (card.isUndefined() || card.isNull())
        return std::nullopt;
    const QJsonObject object = toObject(card, QStringLiteral("idReader.card"));
    RigIdCard parsed;
    parsed.identity = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const QJsonArray fields = object.contains(QLatin1String("fields"))
                                  ? toArray(object[QLatin1String("fields")], QStringLiteral("idReader.card.fields"))
                                  : QJsonArray();
    // Checked ahead of the loop, which stops at 15 and would drop a sixteenth text without a word.
    if (fields.size() > fieldCount)
        fail(QStringLiteral("idReader.card.fields"), "at most 15 texts");
    // Runs to 15 however many texts the file gives: three texts are followed by twelve empty ones,
    // so a lookup by position finds an entry for each field.
    for (int i = 0; i < fieldCount; ++i)
        parsed.fields << (i < fields.size() ? toText(fields[i], QStringLiteral("idReader.card.fields[%1]").arg(i))
                                            : QString());
    if (object.contains(QLatin1String("photo")))
        parsed.photoColor = toColor(object[QLatin1String("photo")], QStringLiteral("idReader.card.photo"));
    return parsed;
}

// Follows the same rule as the cards: a missing or null swipe gives nullopt, while an empty object
// is a swipe that keeps the default number.
std::optional<RigSwipe> toSwipe(const QJsonValue &value)
{
    const QJsonObject reader = toObject(value, QStringLiteral("magneticReader"));
    const QJsonValue swipe = reader[QLatin1String("swipe")];
    if (swipe.isUndefined() || swipe.isNull())
        return std::nullopt;
    const QJsonObject object = toObject(swipe, QStringLiteral("magneticReader.swipe"));
    RigSwipe parsed;
    parsed.identity = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // toText refuses a bare JSON number, so the digits must be quoted, which also preserves
    // leading zeros.
    if (object.contains(QLatin1String("number")))
        parsed.number = toText(object[QLatin1String("number")], QStringLiteral("magneticReader.swipe.number"));
    return parsed;
}

// Builds the map that RigState::fails looks up by function name. A value takes one of three forms:
// a boolean, an object that may add result and calls, or a list of camera indexes, where [0, 2]
// makes the function fail for cameras 0 and 2.
QMap<QString, FailureSwitch> toFailures(const QJsonValue &value)
{
    QMap<QString, FailureSwitch> failures;
    const QJsonObject object = toObject(value, QStringLiteral("fail"));
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString where = QStringLiteral("fail.") + it.key();
        FailureSwitch entry;
        if (it.value().isBool()) {
            entry.always = it.value().toBool();
        } else if (it.value().isObject()) {
            const QJsonObject forced = it.value().toObject();
            // The object form switches the failure on by itself, so {} has the same effect as
            // true; result and calls are optional additions.
            entry.always = true;
            if (forced.contains(QLatin1String("result")))
                entry.result = toInt(forced[QLatin1String("result")], where + QStringLiteral(".result"));
            if (forced.contains(QLatin1String("calls"))) {
                entry.calls = toInt(forced[QLatin1String("calls")], where + QStringLiteral(".calls"));
                if (entry.calls < 1)
                    fail(where + QStringLiteral(".calls"), "a positive number");
            }
        } else {
            // Whatever is neither a boolean nor an object must be a list, so a number, a text or
            // null is refused here.
            const QJsonArray cameras = toArray(it.value(), where);
            for (const QJsonValue &camera : cameras)
                entry.cameras.append(toInt(camera, where));
        }
        // false and [] ask for no failure and are left out, so a name found in the map has
        // something to fail.
        if (entry.always || !entry.cameras.isEmpty())
            failures.insert(it.key(), entry);
    }
    return failures;
}

// Null gives a pad without that range. A missing key does not reach this function, and the pad
// then keeps its built-in range.
std::optional<RigPenRange> toPenRange(const QJsonValue &value, const QString &where)
{
    if (value.isNull())
        return std::nullopt;
    const QJsonArray pair = toArray(value, where);
    if (pair.size() != 2)
        fail(where, "[minimum, maximum] or null");
    return RigPenRange{toInt(pair[0], where), toInt(pair[1], where)};
}

std::optional<RigPenPad> toPenPad(const QJsonValue &value)
{
    if (value.isNull())
        return std::nullopt;
    const QJsonObject object = toObject(value, QStringLiteral("penPad"));
    // Starts from the built-in pad so that ranges left out keep its values. builtInRig must
    // therefore supply a pad, as dereferencing an empty optional is undefined behaviour.
    RigPenPad pad = *builtInRig().penPad;
    pad.identity = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (object.contains(QLatin1String("xRange")))
        pad.xRange = toPenRange(object[QLatin1String("xRange")], QStringLiteral("penPad.xRange"));
    if (object.contains(QLatin1String("yRange")))
        pad.yRange = toPenRange(object[QLatin1String("yRange")], QStringLiteral("penPad.yRange"));
    const QJsonArray strokes = object.contains(QLatin1String("strokes"))
                                   ? toArray(object[QLatin1String("strokes")], QStringLiteral("penPad.strokes"))
                                   : QJsonArray();
    // The lists nest three deep: strokes, points, then [x, y, pressure]. A fault in the second
    // point of the first stroke is reported as penPad.strokes[0][1].
    for (int s = 0; s < strokes.size(); ++s) {
        const QString where = QStringLiteral("penPad.strokes[%1]").arg(s);
        const QJsonArray points = toArray(strokes[s], where);
        QVector<RigPenPacket> stroke;
        for (int p = 0; p < points.size(); ++p) {
            const QString at = where + QStringLiteral("[%1]").arg(p);
            const QJsonArray point = toArray(points[p], at);
            if (point.size() != 3)
                fail(at, "[x, y, pressure]");
            stroke.append(RigPenPacket{toInt(point[0], at), toInt(point[1], at), toInt(point[2], at)});
        }
        pad.strokes.append(stroke);
    }
    return pad;
}

RigTransfer toTransfer(const QJsonValue &value)
{
    const QJsonObject object = toObject(value, QStringLiteral("transfer"));
    RigTransfer transfer;
    if (object.contains(QLatin1String("connectTimeoutMs")))
        transfer.connectTimeoutMs =
            toInt(object[QLatin1String("connectTimeoutMs")], QStringLiteral("transfer.connectTimeoutMs"));
    if (object.contains(QLatin1String("timeoutMs")))
        transfer.timeoutMs = toInt(object[QLatin1String("timeoutMs")], QStringLiteral("transfer.timeoutMs"));
    // Tests the final values, whether they came from the file or from the defaults, and so names
    // the section instead of a single key.
    if (transfer.connectTimeoutMs <= 0 || transfer.timeoutMs <= 0)
        fail(QStringLiteral("transfer"), "positive time-outs");
    return transfer;
}

RigOcr toOcr(const QJsonValue &value)
{
    const QJsonObject object = toObject(value, QStringLiteral("ocr"));
    RigOcr ocr;
    if (object.contains(QLatin1String("text")))
        ocr.text = toText(object[QLatin1String("text")], QStringLiteral("ocr.text"));
    if (object.contains(QLatin1String("intervalMs")))
        ocr.intervalMs = toInt(object[QLatin1String("intervalMs")], QStringLiteral("ocr.intervalMs"));
    if (object.contains(QLatin1String("callbacks"))) {
        const QJsonArray callbacks = toArray(object[QLatin1String("callbacks")], QStringLiteral("ocr.callbacks"));
        // A list in the file replaces the default callbacks instead of adding to them, so []
        // leaves none.
        ocr.callbacks.clear();
        for (int i = 0; i < callbacks.size(); ++i) {
            const QString at = QStringLiteral("ocr.callbacks[%1]").arg(i);
            const QJsonArray pair = toArray(callbacks[i], at);
            if (pair.size() != 2)
                fail(at, "[flag, value]");
            ocr.callbacks.append(RigOcrCallback{toInt(pair[0], at), toInt(pair[1], at)});
        }
    }
    if (ocr.intervalMs < 0)
        fail(QStringLiteral("ocr.intervalMs"), "a number of 0 or more");
    return ocr;
}

RigTemplateOcr toTemplateOcr(const QJsonValue &value)
{
    const QJsonObject object = toObject(value, QStringLiteral("templateOcr"));
    RigTemplateOcr templateOcr;
    if (object.contains(QLatin1String("result")))
        templateOcr.result = object[QLatin1String("result")].toBool(true);
    if (object.contains(QLatin1String("delayMs")))
        templateOcr.delayMs = toInt(object[QLatin1String("delayMs")], QStringLiteral("templateOcr.delayMs"));
    // The fields are a list of [name, value] pairs, not an object, so they keep their file order
    // and a name may occur twice.
    const QJsonArray fields = object.contains(QLatin1String("fields"))
                                  ? toArray(object[QLatin1String("fields")], QStringLiteral("templateOcr.fields"))
                                  : QJsonArray();
    for (int i = 0; i < fields.size(); ++i) {
        const QString at = QStringLiteral("templateOcr.fields[%1]").arg(i);
        const QJsonArray pair = toArray(fields[i], at);
        if (pair.size() != 2)
            fail(at, "[name, value]");
        templateOcr.fields.append(RigTemplateField{toText(pair[0], at), toText(pair[1], at)});
    }
    if (templateOcr.delayMs < 0)
        fail(QStringLiteral("templateOcr.delayMs"), "a number of 0 or more");
    return templateOcr;
}

// Null gives a rig without motion, while an empty object gives one with the defaults of RigMotion.
std::optional<RigMotion> toMotion(const QJsonValue &value)
{
    if (value.isNull())
        return std::nullopt;
    const QJsonObject object = toObject(value, QStringLiteral("motion"));
    RigMotion motion;
    motion.identity = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (object.contains(QLatin1String("camera")))
        motion.camera = toInt(object[QLatin1String("camera")], QStringLiteral("motion.camera"));
    if (object.contains(QLatin1String("latencyMs")))
        motion.latencyMs = toInt(object[QLatin1String("latencyMs")], QStringLiteral("motion.latencyMs"));
    if (motion.latencyMs < 0)
        fail(QStringLiteral("motion.latencyMs"), "a time-out of 0 or more");
    return motion;
}

// An object without keys still gives a value, just with no key added; null alone gives nullopt.
std::optional<RigHidPresses> toHidPresses(const QJsonValue &value)
{
    if (value.isNull())
        return std::nullopt;
    const QJsonObject object = toObject(value, QStringLiteral("hidButtons"));
    RigHidPresses presses;
    presses.identity = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const QJsonArray keys = object.contains(QLatin1String("keys"))
                                ? toArray(object[QLatin1String("keys")], QStringLiteral("hidButtons.keys"))
                                : QJsonArray();
    for (int i = 0; i < keys.size(); ++i)
        presses.keys.append(toInt(keys[i], QStringLiteral("hidButtons.keys[%1]").arg(i)));
    return presses;
}

RigSignatureControl toSignatureControl(const QJsonValue &value)
{
    const QJsonObject object = toObject(value, QStringLiteral("signatureControl"));
    RigSignatureControl control;
    if (object.contains(QLatin1String("installed"))) {
        // Tested by hand because toBool turns a wrong type, such as 1 or the text "true", into
        // false without an error.
        if (!object[QLatin1String("installed")].isBool())
            fail(QStringLiteral("signatureControl.installed"), "true or false");
        control.installed = object[QLatin1String("installed")].toBool();
    }
    if (object.contains(QLatin1String("customer")))
        control.customer = toText(object[QLatin1String("customer")], QStringLiteral("signatureControl.customer"));
    const QStringList customers{QStringLiteral("confirm"), QStringLiteral("cancel"), QStringLiteral("wait")};
    // Runs on the default as well, so RigSignatureControl must start out with one of these three
    // words, or a file that leaves customer out would be refused.
    if (!customers.contains(control.customer))
        fail(QStringLiteral("signatureControl.customer"), "\"confirm\", \"cancel\" or \"wait\"");
    const QJsonArray strokes =
        object.contains(QLatin1String("strokes"))
            ? toArray(object[QLatin1String("strokes")], QStringLiteral("signatureControl.strokes"))
            : QJsonArray();
    // Nested like the strokes of the pen pad, but a point here is [x, y] without a pressure.
    for (int s = 0; s < strokes.size(); ++s) {
        const QString where = QStringLiteral("signatureControl.strokes[%1]").arg(s);
        const QJsonArray points = toArray(strokes[s], where);
        QVector<QPoint> stroke;
        for (int p = 0; p < points.size(); ++p) {
            const QString at = where + QStringLiteral("[%1]").arg(p);
            const QJsonArray point = toArray(points[p], at);
            if (point.size() != 2)
                fail(at, "[x, y]");
            stroke.append(QPoint(toInt(point[0], at), toInt(point[1], at)));
        }
        control.strokes.append(stroke);
    }
    if (object.contains(QLatin1String("delayMs")))
        control.delayMs = toInt(object[QLatin1String("delayMs")], QStringLiteral("signatureControl.delayMs"));
    if (object.contains(QLatin1String("timeoutUnitMs")))
        control.timeoutUnitMs =
            toInt(object[QLatin1String("timeoutUnitMs")], QStringLiteral("signatureControl.timeoutUnitMs"));
    // A delay of 0 is allowed, but the unit must be above 0.
    if (control.delayMs < 0 || control.timeoutUnitMs <= 0)
        fail(QStringLiteral("signatureControl"), "a delay of 0 or more and a positive time-out unit");
    return control;
}

RigFaceLibrary toFaceLibrary(const QJsonValue &value)
{
    const QJsonObject object = toObject(value, QStringLiteral("faceLibrary"));
    RigFaceLibrary library;
    if (object.contains(QLatin1String("score")))
        library.score = toInt(object[QLatin1String("score")], QStringLiteral("faceLibrary.score"));
    if (object.contains(QLatin1String("ocrDevices")))
        library.ocrDevices = toInt(object[QLatin1String("ocrDevices")], QStringLiteral("faceLibrary.ocrDevices"));
    if (object.contains(QLatin1String("ocrText")))
        library.ocrText = toText(object[QLatin1String("ocrText")], QStringLiteral("faceLibrary.ocrText"));
    return library;
}

RigFingerprint toFingerprint(const QJsonValue &value)
{
    const QJsonObject object = toObject(value, QStringLiteral("fingerprint"));
    RigFingerprint reader;
    const QJsonValue finger = object[QLatin1String("finger")];
    // QJsonDocument takes only an object or a list at the top, so the value is wrapped in a list.
    // That lets finger be of any JSON type: "left" is stored as ["left"] and 3 as [3].
    if (!finger.isUndefined() && !finger.isNull())
        reader.finger = QJsonDocument(QJsonArray{finger}).toJson(QJsonDocument::Compact);
    if (object.contains(QLatin1String("image"))) {
        if (!object[QLatin1String("image")].isBool())
            fail(QStringLiteral("fingerprint.image"), "true or false");
        reader.image = object[QLatin1String("image")].toBool();
    }
    if (object.contains(QLatin1String("score")))
        reader.score = toInt(object[QLatin1String("score")], QStringLiteral("fingerprint.score"));
    return reader;
}

RigFaceComparison toFaceComparison(const QJsonValue &value)
{
    const QJsonObject object = toObject(value, QStringLiteral("faceComparison"));
    RigFaceComparison comparison;
    if (object.contains(QLatin1String("score")))
        comparison.score = toInt(object[QLatin1String("score")], QStringLiteral("faceComparison.score"));
    return comparison;
}

// Each stand-in reads its own object; the rig only checks the shape.
QMap<QString, QJsonObject> toVendorReaders(const QJsonValue &value)
{
    QMap<QString, QJsonObject> readers;
    const QJsonObject object = toObject(value, QStringLiteral("vendorReaders"));
    // The key of each reader goes into the error path, and one value that is not an object makes
    // the whole file fail.
    for (auto it = object.begin(); it != object.end(); ++it)
        readers.insert(it.key(), toObject(it.value(), QStringLiteral("vendorReaders.") + it.key()));
    return readers;
}

// Lays the file over the built-in rig one section at a time. A key that is absent keeps the
// built-in section, and a key that is present replaces it whole. Apart from penPad, a section
// starts from the defaults of its own struct: a transfer with just timeoutMs takes
// connectTimeoutMs from RigTransfer, not from the built-in rig. Root keys not listed here are
// ignored.
RigState toRig(const QJsonObject &root)
{
    RigState rig = builtInRig();
    if (root.contains(QLatin1String("cameras"))) {
        const QJsonArray cameras = toArray(root[QLatin1String("cameras")], QStringLiteral("cameras"));
        // The built-in cameras are dropped before the new ones are added, so the index in the file
        // is also the index in the rig, and [] gives a rig without cameras.
        rig.cameras.clear();
        for (int i = 0; i < cameras.size(); ++i)
            rig.cameras.push_back(toCamera(cameras[i], i));
    }
    if (root.contains(QLatin1String("audioDevices")))
        rig.audioDevices = toInt(root[QLatin1String("audioDevices")], QStringLiteral("audioDevices"));
    if (root.contains(QLatin1String("liveness")))
        rig.liveness = toLiveness(root[QLatin1String("liveness")]);
    if (root.contains(QLatin1String("icReader")))
        rig.icCard = toIcCard(root[QLatin1String("icReader")]);
    if (root.contains(QLatin1String("idReader")))
        rig.idCard = toIdCard(root[QLatin1String("idReader")]);
    if (root.contains(QLatin1String("magneticReader")))
        rig.swipe = toSwipe(root[QLatin1String("magneticReader")]);
    if (root.contains(QLatin1String("fail")))
        rig.failures = toFailures(root[QLatin1String("fail")]);
    if (root.contains(QLatin1String("penPad")))
        rig.penPad = toPenPad(root[QLatin1String("penPad")]);
    if (root.contains(QLatin1String("transfer")))
        rig.transfer = toTransfer(root[QLatin1String("transfer")]);
    if (root.contains(QLatin1String("ocr")))
        rig.ocr = toOcr(root[QLatin1String("ocr")]);
    if (root.contains(QLatin1String("templateOcr")))
        rig.templateOcr = toTemplateOcr(root[QLatin1String("templateOcr")]);
    if (root.contains(QLatin1String("motion")))
        rig.motion = toMotion(root[QLatin1String("motion")]);
    if (root.contains(QLatin1String("hidButtons")))
        rig.hidPresses = toHidPresses(root[QLatin1String("hidButtons")]);
    if (root.contains(QLatin1String("signatureControl")))
        rig.signatureControl = toSignatureControl(root[QLatin1String("signatureControl")]);
    if (root.contains(QLatin1String("faceLibrary")))
        rig.faceLibrary = toFaceLibrary(root[QLatin1String("faceLibrary")]);
    if (root.contains(QLatin1String("fingerprint")))
        rig.fingerprint = toFingerprint(root[QLatin1String("fingerprint")]);
    if (root.contains(QLatin1String("faceComparison")))
        rig.faceComparison = toFaceComparison(root[QLatin1String("faceComparison")]);
    if (root.contains(QLatin1String("vendorReaders")))
        rig.vendorReaders = toVendorReaders(root[QLatin1String("vendorReaders")]);
    return rig;
}

}  // namespace

// The error pointer must not be null: each failure writes through it before returning nullopt. On
// success the string is left as it was.
std::optional<RigState> parseRig(const QByteArray &json, QString *error)
{
    QJsonParseError syntax{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &syntax);
    if (syntax.error != QJsonParseError::NoError) {
        *error = QStringLiteral("offset %1: %2").arg(syntax.offset).arg(syntax.errorString());
        return std::nullopt;
    }
    // A list at the root is well-formed JSON but has no keys to look up, so it is refused before
    // toRig.
    if (!document.isObject()) {
        *error = QStringLiteral("the rig must be a JSON object");
        return std::nullopt;
    }
    // The converters report by throwing; here that becomes a message and nullopt, so a ParseError
    // does not reach the caller.
    try {
        return toRig(document.object());
    } catch (const ParseError &e) {
        *error = e.message;
        return std::nullopt;
    }
}

}  // namespace quorl::rig
